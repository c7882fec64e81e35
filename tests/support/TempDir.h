// A fresh folder for one test, removed afterwards; and whole-file helpers.
#pragma once

#include <filesystem>
#include <string>

namespace kestrin::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // The path of a file inside the folder, as a string.
  std::string File(const std::string& name) const { return (m_path / name).string(); }
  // A folder in which no file can be created: a subfolder without write
  // permission, or, for root, whom permissions do not stop, /sys.
  std::string UnwritableFolder() const;

 private:
  std::filesystem::path m_path;
};

// The whole file as bytes; fails the test when it cannot be read.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// Changes the current directory for the lifetime of the object.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path& path);
  ~CurrentDirectory();

 private:
  std::filesystem::path m_previous;
};

}  // namespace kestrin::testing
