// grade-admin: shows and edits the server's settings store and creates its cipher key file.
// Exit status: 0 done, 1 the command failed, 2 the command line is wrong.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "programs/admin/admin_commands.h"
#include "programs/admin/command_line.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    admin::RunCommand(admin::ParseCommandLine(args), std::cin, std::cout, std::cerr);
    return 0;
  } catch (const admin::EUsageError& e) {
    std::cerr << "grade-admin: " << e.Message() << "\n" << admin::kUsage;
    return 2;
  } catch (const platform::base::Exception& e) {
    // Messages are Windows-1252 inside; the terminal speaks UTF-8.
    std::cerr << "grade-admin: " << platform::base::AnsiToUtf8(e.Message()) << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "grade-admin: " << e.what() << "\n";
    return 1;
  }
}
