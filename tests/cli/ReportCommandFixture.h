// Runs kestrin-report's command in a fresh current folder, capturing its output.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ReportCommand.h"
#include "support/TempDir.h"

namespace kestrin::testing {

struct Ran {
  int Status;
  std::string Out;
  std::string Err;
};

class ReportCommandFixture : public ::testing::Test {
 protected:
  // The arguments are taken by value so that the program's name can go in front as argv[0]. argv
  // points into these strings, so args must not change once it is filled.
  Ran Run(std::vector<std::string> args, bool terminal = false) {
    args.insert(args.begin(), "kestrin-report");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::ostringstream out;
    std::ostringstream err;
    const int status =
        RunReportCommand(static_cast<int>(argv.size()), argv.data(), out, err, terminal);
    return {status, out.str(), err.str()};
  }
  std::string File(const std::string& name) { return m_dir.File(name); }
  void Write(const std::string& name, const std::string& bytes) { WriteBytes(File(name), bytes); }
  bool Exists(const std::string& name) { return std::filesystem::exists(File(name)); }

  // m_dir must be declared before m_inDir, which is built from its path. Destruction runs the
  // other way, so the folder outlives m_inDir.
  TempDir m_dir;
  CurrentDirectory m_inDir{m_dir.Path()};
};

}  // namespace kestrin::testing
