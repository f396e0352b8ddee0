// counter_draw LOCATOR NAME DRAWS QUANTITY [alpha]: draws DRAWS times from the counter NAME
// and prints each value on a line. Exit status 1 with the message when a draw fails.
#include <exception>
#include <iostream>
#include <string>

#include "platform/dbserver/counters/counter_store.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: counter_draw LOCATOR NAME DRAWS QUANTITY [alpha]\n";
    return 2;
  }
  try {
    platform::dbserver::counters::CounterStore store(argv[1], {});
    const bool alpha = argc > 5 && std::string(argv[5]) == "alpha";
    const int draws = std::stoi(argv[3]);
    const std::int64_t quantity = std::stoll(argv[4]);
    for (int i = 0; i < draws; ++i) {
      std::cout << (alpha ? store.DrawAlphanumeric(argv[2], quantity)
                          : std::to_string(store.Draw(argv[2], quantity)))
                << "\n";
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "counter_draw: " << e.what() << "\n";
    return 1;
  }
}
