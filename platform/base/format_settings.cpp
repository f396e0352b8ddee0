/*
 * Keeps one process-wide settings object and its mutex as function-local statics, built on first
 * use; readers receive a copy made under the lock, so a later change cannot alter a conversion
 * already running.
 */
#include "platform/base/format_settings.h"

#include <mutex>

namespace platform::base {
namespace {

std::mutex& SettingsLock() {
  static std::mutex lock;
  return lock;
}

FormatSettings& Current() {
  static FormatSettings settings;
  return settings;
}

}  // namespace

FormatSettings GetFormatSettings() {
  std::lock_guard guard(SettingsLock());
  return Current();
}

void SetFormatSettings(const FormatSettings& settings) {
  std::lock_guard guard(SettingsLock());
  Current() = settings;
}

void SetShortDateFormat(const std::string& format, char date_separator) {
  std::lock_guard guard(SettingsLock());
  Current().short_date_format = format;
  Current().date_separator = date_separator;
}

}  // namespace platform::base
