#include "spectra/SpectrumFile.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/Version.h"
#include "spectra/SpectraModule.h"

namespace kestrin {
namespace {

// The module's path from the program's folder, worked out at configure time
// from the installation's folders (CMakeLists.txt), which the build folder
// repeats.
constexpr const char* ModuleFromProgram = KESTRIN_SPECTRA_MODULE_FROM_PROGRAM;

// The module as the first call found it: loaded, or the reason it is not.
struct LoadedModule {
  std::string Path;
  const SpectraModule* Module = nullptr;
  std::string Cause;
};

// dlerror() starts with the name of the object it failed on; when that is
// the module, which the error names already, only the cause is kept, while
// a library the module needs stays named.
std::string LoaderCause(const std::string& path) {
  const char* text = dlerror();
  std::string cause = text != nullptr ? text : "the dynamic loader gives no reason";
  const std::string prefix = path + ": ";
  if (cause.compare(0, prefix.size(), prefix) == 0) cause.erase(0, prefix.size());
  return cause;
}

LoadedModule Load() {
  LoadedModule loaded;
  loaded.Path = ModuleFromProgram;
  // /proc/self/exe is the program's file with every symbolic link resolved,
  // so the ".." of the relative path leads to the installation's own
  // folders, whatever link the program was started through.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    loaded.Cause = "cannot find the program's own folder: " + error.message();
    return loaded;
  }
  loaded.Path = (program.parent_path() / ModuleFromProgram).lexically_normal().string();
  // RTLD_NOW: a symbol the module lacks is this error now, not a crash at
  // its first use.
  void* handle = dlopen(loaded.Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    loaded.Cause = LoaderCause(loaded.Path);
    return loaded;
  }
  dlerror();
  const void* symbol = dlsym(handle, SpectraModuleSymbol);
  if (symbol == nullptr) {
    loaded.Cause = LoaderCause(loaded.Path);
    return loaded;
  }
  const auto* module = static_cast<const SpectraModule*>(symbol);
  if (std::strcmp(module->Version, ProgramVersion) != 0) {
    loaded.Cause =
        std::string("it belongs to Kestrin ") + module->Version + ", not " + ProgramVersion;
    return loaded;
  }
  loaded.Module = module;
  return loaded;
}

}  // namespace

std::unique_ptr<SpectrumSource> OpenSpectrumFile(const std::string& path) {
  // Loaded once, by whichever thread comes first, and never closed: the
  // sources it makes, and the code behind them, outlive any one call. A
  // module that failed is not tried again, so every call gives one answer.
  static const LoadedModule loaded = Load();
  if (loaded.Module == nullptr) throw SpectraReaderError(loaded.Path, loaded.Cause);
  return loaded.Module->Open(path);
}

}  // namespace kestrin
