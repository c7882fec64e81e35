/*
 * Gives a test its own folder, reads and writes whole files, and switches the current directory
 * for a scope. Both classes undo their work in the destructor and ignore errors there. A
 * CurrentDirectory that enters a TempDir should be declared after it, so that it leaves the folder
 * before the folder is removed.
 */
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "support/TestMachine.h"

namespace kestrin::testing {

TempDir::TempDir() {
  std::random_device device;
  const auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the folder already exists, and another number is tried;
  // other errors throw and end the loop.
  do {
    m_path = base / ("kestrin-test-" + std::to_string(device()));
  } while (!std::filesystem::create_directory(m_path));
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken permissions away from the folder or its subfolders.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path, ignored)) {
    // A folder is visited before the iterator steps into it, so the permissions added here come in
    // time for reading its contents.
    if (entry.is_directory(ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  // The iteration yields only what lies inside m_path, so the folder itself is handled separately.
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::UnwritableFolder() const {
  if (geteuid() == 0) {
    // Permissions do not stop root; CI runs the tests as another user, so
    // that they stop it for real.
    if (RunningInCi())
      ADD_FAILURE() << "the tests run as root, whom folder permissions do not stop";
    return "/sys";
  }
  const auto folder = m_path / "read-only";
  std::filesystem::create_directory(folder);
  // Replaces all permissions: the folder can be listed and entered, but creating a file in it
  // fails.
  std::filesystem::permissions(
      folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  return folder.string();
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An ASSERT needs a function returning void, so this records the failure and goes on; the caller
  // then gets an empty string.
  EXPECT_TRUE(in.is_open()) << "cannot open " << path;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Closing flushes the buffer, so the check after it also catches an error in the last write.
  out.close();
  ASSERT_TRUE(out) << "cannot write " << path;
}

// The old directory is read in the initialiser, before the body changes it.
CurrentDirectory::CurrentDirectory(const std::filesystem::path& path)
    : m_previous(std::filesystem::current_path()) {
  std::filesystem::current_path(path);
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(m_previous, ignored);
}

}  // namespace kestrin::testing
