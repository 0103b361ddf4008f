/*
 * Finds the size of what a step moves by the step's code; a sent file is looked up anew at each
 * call.
 */
#include "step_size.h"

#include "files.h"
#include "local_paths.h"

namespace tessaly::host {

namespace {

std::optional<std::int64_t> FileSize(const std::string& library_path) {
  const std::optional<FileState> state = StateOf(NativePath(library_path));
  if (!state) return std::nullopt;
  return static_cast<std::int64_t>(state->size);
}

}  // namespace

std::optional<std::int64_t> StepSize(const LibraryFiles& files, const CommView& view,
                                     const ListedSize& listed) {
  switch (view.step_code) {
    case DNC_STEP_SENDING_PROGRAM: return FileSize(ProgramPath(files, view.file));
    case DNC_STEP_SENDING_SETUP: return FileSize(ExchangePath(files, "SETUP.DAT"));
    // An empty `listed` is allowed and gives nothing; calling it unchecked would throw
    // std::bad_function_call.
    case DNC_STEP_RECEIVING_PROGRAM: return listed ? listed(view.file) : std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace tessaly::host
