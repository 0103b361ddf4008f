// The Telnet side of an RFC 2217 connection against what a hostile server
// may send, cut as the network may cut it: the decoder gives the same data,
// replies and answers whatever the cuts, skimming changes only the data,
// what it holds and replies stays within its bounds, and the server's words
// as a reason shows them are printable and bounded.
#include <deque>
#include <string>
#include <vector>

#include "fuzz_world.h"
#include "platform/telnet_com_port.h"

namespace {

using tessaly::platform::TelnetDecoder;
using Bytes = std::vector<std::uint8_t>;

// Every option is answered at most once either way, three bytes each.
constexpr std::size_t kMostReplyBytes = 2 * 256 * 3;

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  const std::vector<Bytes> chunks = fuzz::Chunks({data, size});
  Bytes whole;
  for (const Bytes& chunk : chunks) whole.insert(whole.end(), chunk.begin(), chunk.end());

  TelnetDecoder at_once;
  std::deque<std::uint8_t> data_at_once;
  Bytes reply_at_once;
  at_once.Decode(whole, data_at_once, reply_at_once);

  TelnetDecoder cut;
  TelnetDecoder skimmed;
  std::deque<std::uint8_t> data_cut;
  Bytes reply_cut;
  Bytes reply_skimmed;
  for (const Bytes& chunk : chunks) {
    cut.Decode(chunk, data_cut, reply_cut);
    skimmed.Skim(chunk, reply_skimmed);
    Check(cut.SubNegotiationHeld() <= TelnetDecoder::kMaxSubNegotiation);
    Check(skimmed.SubNegotiationHeld() <= TelnetDecoder::kMaxSubNegotiation);
  }
  Check(data_cut == data_at_once && reply_cut == reply_at_once && reply_skimmed == reply_at_once);
  Check(data_at_once.size() <= whole.size());
  Check(reply_at_once.size() <= kMostReplyBytes);
  Check(cut.AllAnswered() == at_once.AllAnswered() &&
        skimmed.AllAnswered() == at_once.AllAnswered());
  const platform::LineSettings settings{9600, 8, platform::Parity::kNone, 2};
  Check(cut.AnswersAgree(settings) == at_once.AnswersAgree(settings) &&
        skimmed.AnswersAgree(settings) == at_once.AnswersAgree(settings));
  // What the server said, as a reason shows it: printable, one line, bounded.
  const std::string words =
      platform::ServerWords(Bytes(data_at_once.begin(), data_at_once.end()));
  Check(words.size() <= platform::kMostServerWords + 3);
  Check(words.empty() || (words.front() != ' ' && words.back() != ' '));
  for (const char c : words) Check(c >= ' ' && c <= '~');
  return 0;
}
