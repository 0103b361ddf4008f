/*
 * Compares two texts with libgit2 and gives the difference in two forms: unified text and a list
 * of hunks. DiffTexts settles equal texts first, then builds a patch in memory and walks its hunks
 * and lines, feeding both forms as it goes. Unified alone keeps the length limit, so a cut
 * shortens the text while the hunks and the line counts go on past it.
 */
#include "program_library/text_diff.h"

#include <git2.h>

#include <memory>

namespace tessaly::program_library {

namespace {

struct PatchFree {
  void operator()(git_patch* patch) const { git_patch_free(patch); }
};

// libgit2's state for the diff's while.
class Libgit2 {
 public:
  Libgit2() { git_libgit2_init(); }
  ~Libgit2() { git_libgit2_shutdown(); }
  Libgit2(const Libgit2&) = delete;
  Libgit2& operator=(const Libgit2&) = delete;
};

// Takes off at most one LF and then one CR, so "G01\r\n" gives "G01". The length is needed because
// libgit2's line content does not end with a NUL.
std::string WithoutLineEnd(const char* content, std::size_t length) {
  std::string text(content, length);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

// A hunk's header without what git adds after its numbers.
std::string HunkHeader(const git_diff_hunk& hunk) {
  std::string header(hunk.header, hunk.header_len);
  // The search starts past the opening "@@": in "@@ -3,7 +3,8 @@ G01" it finds 13, and the first
  // 15 characters are kept.
  const std::size_t end = header.find("@@", 2);
  return end == std::string::npos ? WithoutLineEnd(hunk.header, hunk.header_len) : header.substr(0, end + 2);
}

// The unified diff's text, whole lines only up to `longest` bytes.
class Unified {
 public:
  explicit Unified(std::size_t longest) : longest_(longest) {}

  void Line(const std::string& line) {
    // The 1 counts the line feed added below. Once a line is refused, later ones are too, even if
    // short enough to fit, so the text never has a gap.
    if (cut_ || text_.size() + line.size() + 1 > longest_) {
      cut_ = true;
      return;
    }
    text_ += line + "\n";
  }
  std::string Text() && { return std::move(text_); }
  bool Cut() const { return cut_; }

 private:
  std::size_t longest_;
  std::string text_;
  bool cut_ = false;
};

}  // namespace

TextDiff DiffTexts(const std::string& old_text, const std::string& new_text, const std::string& old_label,
                   const std::string& new_label, std::size_t longest) {
  TextDiff diff;
  if (old_text == new_text) return diff;
  // Set before libgit2 is asked, so a failure there still reports the texts as different, with no
  // hunks and no text.
  diff.identical = false;
  const Libgit2 libgit2;
  git_diff_options options;
  git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
  // Without this a text holding a NUL byte would be taken for binary and give no hunks.
  options.flags = GIT_DIFF_FORCE_TEXT;
  options.context_lines = 3;
  git_patch* raw = nullptr;
  if (git_patch_from_buffers(&raw, old_text.data(), old_text.size(), old_label.c_str(), new_text.data(),
                             new_text.size(), new_label.c_str(), &options) != 0 ||
      raw == nullptr) {
    return diff;
  }
  // Declared after libgit2, so the patch is freed before the library is shut down.
  const std::unique_ptr<git_patch, PatchFree> patch(raw);
  std::size_t context = 0, added = 0, removed = 0;
  git_patch_line_stats(&context, &added, &removed, patch.get());
  diff.added = static_cast<int>(added);
  diff.removed = static_cast<int>(removed);
  Unified unified(longest);
  unified.Line("--- " + old_label);
  unified.Line("+++ " + new_label);
  for (std::size_t h = 0; h < git_patch_num_hunks(patch.get()); ++h) {
    const git_diff_hunk* hunk = nullptr;
    std::size_t lines = 0;
    if (git_patch_get_hunk(&hunk, &lines, patch.get(), h) != 0) break;
    DiffHunk& shown = diff.hunks.emplace_back();
    shown.header = HunkHeader(*hunk);
    unified.Line(shown.header);
    for (std::size_t l = 0; l < lines; ++l) {
      const git_diff_line* line = nullptr;
      if (git_patch_get_line_in_hunk(&line, patch.get(), h, l) != 0) break;
      const char kind = line->origin;
      // libgit2 reports a missing newline at the end of a text as a line of another kind; it goes
      // into the unified text only.
      if (kind != GIT_DIFF_LINE_CONTEXT && kind != GIT_DIFF_LINE_ADDITION && kind != GIT_DIFF_LINE_DELETION) {
        unified.Line("\\ No newline at end of file");
        continue;
      }
      DiffLine& entry = shown.lines.emplace_back();
      entry.kind = kind;
      // libgit2 gives -1 for the side that lacks the line.
      entry.old_line = line->old_lineno > 0 ? line->old_lineno : 0;
      entry.new_line = line->new_lineno > 0 ? line->new_lineno : 0;
      entry.text = WithoutLineEnd(line->content, line->content_len);
      unified.Line(std::string(1, kind) + entry.text);
    }
  }
  diff.cut = unified.Cut();
  diff.unified = std::move(unified).Text();
  return diff;
}

}  // namespace tessaly::program_library
