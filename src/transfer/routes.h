// Which operation the communication dialog runs for each letter and
// direction, and what it asks on opening.
#pragma once

namespace tessaly {

class CDncConfig;
class ExchangeHost;
struct Transfer;

struct Route {
  int letter;
  int direction;
  // The opening step, on the dialog's configuration, which keeps what the
  // user chose in the transfer it is given; false closes the dialog at once
  // (nullptr: none).
  bool (*open)(const CDncConfig&, Transfer&);
  // The operation the start timer runs; never nullptr.
  void (*run)(ExchangeHost&);
};

// The route of a letter and direction; nullptr when the dialog serves none.
const Route* FindRoute(int letter, int direction);

}  // namespace tessaly
