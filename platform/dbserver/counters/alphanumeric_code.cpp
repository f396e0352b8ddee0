/*
 * Adds a step count to a base-36 code held as text, carrying from character to character, so a
 * code may exceed what a 64-bit integer holds.
 */
#include "platform/dbserver/counters/alphanumeric_code.h"

#include <algorithm>

namespace platform::dbserver::counters {
namespace {

constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kBase = 36;

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool IsAlphanumericCode(std::string_view code) {
  return !code.empty() &&
         std::all_of(code.begin(), code.end(), [](char c) { return DigitValue(c) >= 0; });
}

std::string AdvanceAlphanumericCode(std::string_view last, std::int64_t steps) {
  std::string code = last.empty() ? std::string("0") : std::string(last);
  // Add `steps`, written in base 36, digit by digit from the right.
  std::int64_t carry = steps;
  // Stops once nothing is left to carry, so characters further left stay as they are: "0Z" plus 40
  // gives 35 + 40 = 75 = 2 * 36 + 3, writes 3, carries 2 and ends as "23".
  for (std::size_t i = code.size(); i-- > 0 && carry > 0;) {
    const std::int64_t sum = DigitValue(code[i]) + carry;
    code[i] = kDigits[static_cast<std::size_t>(sum % kBase)];
    carry = sum / kBase;
  }
  std::string head;
  // What the leftmost digit still carries becomes new leading digits.
  for (; carry > 0; carry /= kBase) head.insert(head.begin(), kDigits[carry % kBase]);
  return head + code;
}

}  // namespace platform::dbserver::counters
