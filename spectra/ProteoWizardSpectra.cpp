#include "spectra/ProteoWizardSpectra.h"

#include <pwiz/analysis/common/LocalMaximumPeakDetector.hpp>
#include <pwiz/data/msdata/DefaultReaderList.hpp>
#include <pwiz/data/msdata/MSDataFile.hpp>
#include <pwiz/data/msdata/Serializer_MGF.hpp>
#include <pwiz/data/msdata/Serializer_mzML.hpp>
#include <pwiz/data/msdata/Serializer_mzXML.hpp>
#include <pwiz/data/msdata/SpectrumList_mzXML.hpp>
#include <pwiz/utility/minimxml/SAXParser.hpp>
#include <pwiz/utility/misc/random_access_compressed_ifstream.hpp>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/FileError.h"
#include "spectra/FileWindowBuffer.h"
#include "spectra/MzmlTermEditor.h"
#include "spectra/MzxmlTimeEditor.h"

namespace kestrin {
namespace {

namespace msdata = pwiz::msdata;

// ProteoWizard's own words on what went wrong, kept to one line.
std::string OneLine(const std::exception& error) {
  std::string text = error.what();
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

// The library in messages of what it cannot read, a newer one may.
constexpr const char* LibraryName = "this version of ProteoWizard";

// A term ProteoWizard's vocabulary does not know, when that is its failure:
// no damage, but one of the terms the editor leaves to it. Nothing for any
// other failure.
std::optional<std::string> UnknownTerm(const std::exception& error) {
  if (dynamic_cast<const std::out_of_range*>(&error) == nullptr ||
      !std::string_view(error.what()).starts_with("Invalid cvParam accession")) {
    return std::nullopt;
  }
  return std::string("a vocabulary term that ") + LibraryName + " does not know (" +
         OneLine(error) + ")";
}

// Whether ProteoWizard's vocabulary knows `accession`: its lookup throws for
// a number it lacks under a prefix it has, and gives a term of no known
// meaning for a prefix it lacks.
bool KnownTerm(std::string_view accession) {
  try {
    pwiz::cv::cvTermInfo(std::string(accession));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ProteoWizard's XML parser writes past the end of its list of a tag's
// attributes when the tag holds a NUL byte: it counts the attributes up to
// the NUL but reads them up to the tag's end. So the XML formats are read
// through once first and refused when they hold one. A gzip'd file is read
// through the stream ProteoWizard reads it with, which undoes gzip; any
// other file as it is, at the disk's pace (ProteoWizard's stream takes
// about 4 ms a megabyte). A stream that fails is left to ProteoWizard to
// report.
template <typename Stream>
bool StreamHoldsNulByte(Stream& in) {
  std::vector<char> chunk(1 << 20);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto count = static_cast<std::size_t>(in.gcount());
    if (std::memchr(chunk.data(), '\0', count) != nullptr) return true;
  }
  return false;
}

bool IsGzipped(const std::string& path) {
  std::ifstream plain(path, std::ios::binary);
  char magic[2] = {};
  plain.read(magic, sizeof magic);
  return plain.gcount() == 2 && magic[0] == '\x1f' && magic[1] == '\x8b';
}

bool HoldsNulByte(const std::string& path, bool gzipped) {
  if (gzipped) {
    pwiz::util::random_access_compressed_ifstream unpacked(path.c_str());
    return StreamHoldsNulByte(unpacked);
  }
  std::ifstream plain(path, std::ios::binary);
  return StreamHoldsNulByte(plain);
}

// The window a spectra file is read through: a spectrum or two of most
// files, and all the memory reading one takes, whatever the file's size.
constexpr std::size_t ReadWindowBytes = std::size_t{1} << 20;

// Reads the file of `format` through a FileWindowStream, with
// ProteoWizard's parser of the format, as its readers would read it through
// their own stream; a gzip'd file through the stream ProteoWizard undoes
// gzip with; edited by `editor` on its way when one is given. Nothing for a
// format ProteoWizard reads by name.
std::unique_ptr<msdata::MSData> ReadThroughWindow(const std::string& path,
                                                  const std::string& format, bool gzipped,
                                                  WindowEditor* editor) {
  const bool xml = format == "mzML" || format == "mzXML";
  if (!xml && format != "Mascot Generic") return nullptr;
  const auto open = [&] {
    boost::shared_ptr<FileWindowStream> stream;
    if (gzipped) {
      stream = boost::make_shared<FileWindowStream>(
          std::make_unique<pwiz::util::random_access_compressed_ifstream>(path.c_str()),
          ReadWindowBytes, editor);
    } else {
      stream = boost::make_shared<FileWindowStream>(path, ReadWindowBytes, editor);
    }
    if (!*stream) throw std::runtime_error("cannot open the file again");
    return boost::shared_ptr<std::istream>(stream);
  };
  auto data = std::make_unique<msdata::MSData>();
  if (format == "mzML") {
    const boost::shared_ptr<std::istream> stream = open();
    // An <indexedmzML> file's index is read from it; a bare <mzML> one is
    // indexed by reading it through.
    msdata::Serializer_mzML::Config config;
    config.indexed = pwiz::minimxml::xml_root_element(*stream) == "indexedmzML";
    msdata::Serializer_mzML(config).read(stream, *data);
  } else if (format == "mzXML") {
    try {
      msdata::Serializer_mzXML().read(open(), *data);
    } catch (const msdata::SpectrumList_mzXML::index_not_found&) {
      // No scan index, or a damaged one: indexed by reading it through.
      data = std::make_unique<msdata::MSData>();
      msdata::Serializer_mzXML::Config config;
      config.indexed = false;
      msdata::Serializer_mzXML(config).read(open(), *data);
    }
  } else {
    msdata::Serializer_MGF().read(open(), *data);
  }
  return data;
}

// The window msconvert's peakPicking filter gives ProteoWizard's
// local-maximum picker: a point is a peak when it is the highest of three.
constexpr std::size_t PeakPickingWindow = 3;

class ProteoWizardSpectra : public SpectrumSource {
 public:
  ProteoWizardSpectra(std::string path, const std::string& format, bool gzipped)
      : m_path(std::move(path)), m_format(format), m_terms(KnownTerm, LibraryName) {
    try {
      WindowEditor* editor = nullptr;
      if (m_format == "mzML") editor = &m_terms;
      if (m_format == "mzXML") editor = &m_times;
      m_data = ReadThroughWindow(m_path, m_format, gzipped, editor);
      if (!m_data) m_data = std::make_unique<msdata::MSDataFile>(m_path, &m_readers);
      m_list = m_data->run.spectrumListPtr;
    } catch (const std::exception& error) {
      const std::optional<std::string> term = UnknownTerm(error);
      throw FileError(
          FileError::Kind::Layout, m_path,
          "the " + m_format + " file " +
              (term ? "uses " + *term : "is damaged or ends too early (" + OneLine(error) + ")"));
    }
  }

  const std::string& Name() const override { return m_path; }

  std::size_t Count() const override { return m_list ? m_list->size() : 0; }

  SpectrumHeader Header(std::size_t position) override {
    const std::size_t index = position - 1;
    try {
      const msdata::SpectrumPtr spectrum = m_list->spectrum(index, false);
      return {spectrum->id, spectrum->cvParam(msdata::MS_ms_level).valueAs<int>(),
              RetentionTime(index, *spectrum)};
    } catch (const std::exception& error) {
      const std::optional<std::string> term = UnknownTerm(error);
      throw FileError(FileError::Kind::Layout, m_path,
                      SpectrumName(index) + (term ? ": it uses " + *term
                                                  : " cannot be read (" + OneLine(error) + ")"));
    }
  }

  std::vector<Peak> Peaks(std::size_t position) override {
    std::vector<double> mz;
    std::vector<double> intensity;
    if (ReadArrays(position, mz, intensity)) return Picked(position - 1, mz, intensity);
    return Zip(mz, intensity);
  }

  std::vector<std::string> Warnings() const override { return m_warnings; }

  SpectrumSignal Signal(std::size_t position) override {
    std::vector<double> mz;
    std::vector<double> intensity;
    const bool profile = ReadArrays(position, mz, intensity);
    return {Zip(mz, intensity), profile};
  }

 private:
  // The spectrum's arrays as stored, checked as Peaks needs them; true when
  // the file declares them profile data.
  bool ReadArrays(std::size_t position, std::vector<double>& mz, std::vector<double>& intensity) {
    const std::size_t index = position - 1;
    msdata::SpectrumPtr spectrum;
    try {
      spectrum = m_list->spectrum(index, true);
    } catch (const std::exception& error) {
      const std::optional<std::string> term = UnknownTerm(error);
      throw FileError(FileError::Kind::Layout, m_path,
                      SpectrumName(index) + ": " +
                          (term ? "it uses " + *term
                                : "its peaks cannot be decoded, the base64 or compressed data is "
                                  "damaged (" +
                                      OneLine(error) + ")"));
    }
    if (const auto problem = m_terms.Problem(Place(index))) {
      throw FileError(FileError::Kind::Layout, m_path, SpectrumName(index) + ": " + *problem);
    }
    const msdata::BinaryDataArrayPtr mzArray = spectrum->getMZArray();
    const msdata::BinaryDataArrayPtr intensityArray = spectrum->getIntensityArray();
    if (!mzArray && !intensityArray) return false;
    if (!mzArray || !intensityArray || mzArray->data.size() != intensityArray->data.size()) {
      throw FileError(FileError::Kind::Layout, m_path,
                      SpectrumName(index) + ": its m/z and intensity arrays differ in length");
    }
    mz = std::move(mzArray->data);
    intensity = std::move(intensityArray->data);
    // Peaks are chosen and searched in order of m/z and of intensity, an
    // order that NaN has no place in; a peak list refuses such numbers too.
    const auto isFinite = [](double value) { return std::isfinite(value); };
    if (!std::all_of(mz.begin(), mz.end(), isFinite)) {
      throw FileError(
          FileError::Kind::Layout, m_path,
          SpectrumName(index) + ": its m/z array holds a value that is not a finite number");
    }
    if (!std::all_of(intensity.begin(), intensity.end(), isFinite)) {
      throw FileError(
          FileError::Kind::Layout, m_path,
          SpectrumName(index) + ": its intensity array holds a value that is not a finite number");
    }
    return spectrum->hasCVParam(msdata::MS_profile_spectrum);
  }

  // ProteoWizard's picker first pads every signal with the zero samples it
  // lacks, from the spacing of the points beside it: with fewer than two
  // points it reads past its arrays (this version crashes on none), and
  // where m/z fall back it reads past them too. Those cases are settled
  // here. m/z that repeat, as a 32-bit array of fine spacing holds, are
  // picked as msconvert picks them.
  std::vector<Peak> Picked(std::size_t index, const std::vector<double>& mz,
                           const std::vector<double>& intensity) const {
    if (mz.size() < 2) {
      // The picker would pad a lone point with zeros: it is a peak when it
      // stands above them.
      if (mz.size() == 1 && intensity[0] > 0) return Zip(mz, intensity);
      return {};
    }
    if (std::adjacent_find(mz.begin(), mz.end(), std::greater<>()) != mz.end()) {
      // Profile points out of order mean a damaged spectrum rather than a
      // signal to sort.
      throw FileError(FileError::Kind::Layout, m_path,
                      SpectrumName(index) +
                          ": it is declared profile data, but its m/z values fall back from one "
                          "point to the next");
    }
    std::vector<double> pickedMz;
    std::vector<double> pickedIntensity;
    pwiz::analysis::LocalMaximumPeakDetector(PeakPickingWindow)
        .detect(mz, intensity, pickedMz, pickedIntensity);
    return Zip(pickedMz, pickedIntensity);
  }

  static std::vector<Peak> Zip(const std::vector<double>& mz,
                               const std::vector<double>& intensity) {
    std::vector<Peak> peaks;
    peaks.reserve(mz.size());
    for (std::size_t i = 0; i < mz.size(); ++i) peaks.push_back({mz[i], intensity[i]});
    return peaks;
  }

  // The first scan's start time in seconds. timeInSeconds converts the
  // units below and gives 0 for any other, which would be a false time; a
  // time of another unit, or one that does not read as a number, gives
  // none rather than an unreadable spectrum, since its peaks do not depend
  // on it, and a warning, once for the file.
  std::optional<double> RetentionTime(std::size_t index, const msdata::Spectrum& spectrum) {
    if (spectrum.scanList.scans.empty()) return std::nullopt;
    const msdata::CVParam start =
        spectrum.scanList.scans.front().cvParam(msdata::MS_scan_start_time);
    if (start.cvid == msdata::CVID_Unknown) return BlankedRetentionTime(index);
    if (start.units != msdata::UO_second && start.units != msdata::UO_minute &&
        start.units != msdata::UO_hour) {
      const std::string unit =
          start.units == msdata::CVID_Unknown
              ? "has no time unit that Kestrin reads"
              : "is in " + start.unitsName() + ", not seconds, minutes or hours";
      Warn(WarningKind::TimeUnit, "the scan start time of " + SpectrumName(index) + " " + unit +
                                      ", so it and every spectrum like it have no retention time");
      return std::nullopt;
    }
    try {
      return start.timeInSeconds();
    } catch (const std::exception&) {
      WarnUnreadableTime(index, start.value);
      return std::nullopt;
    }
  }

  // An mzXML scan's retentionTime that ProteoWizard could not read, as the
  // editor kept it.
  std::optional<double> BlankedRetentionTime(std::size_t index) {
    const std::optional<std::string> text = m_times.RetentionTime(Place(index));
    if (!text) return std::nullopt;
    const std::optional<double> seconds = DurationSeconds(*text);
    if (!seconds) WarnUnreadableTime(index, *text);
    return seconds;
  }

  void WarnUnreadableTime(std::size_t index, const std::string& text) {
    Warn(WarningKind::TimeValue, "the scan start time of " + SpectrumName(index) + ", \"" + text +
                                     "\", does not read as a time, so it and every spectrum like "
                                     "it have no retention time");
  }

  // What was noticed, each kind once.
  enum class WarningKind { TimeUnit, TimeValue };
  void Warn(WarningKind kind, std::string text) {
    if (m_warned.insert(kind).second) m_warnings.push_back(std::move(text));
  }

  // The place in the file of the spectrum at `index`, from the file's index.
  std::int64_t Place(std::size_t index) const {
    return m_list->spectrumIdentity(index).sourceFilePosition;
  }

  // The spectrum's native id from the file's index, which a damaged
  // spectrum still has.
  std::string SpectrumName(std::size_t index) const {
    return "spectrum " + m_list->spectrumIdentity(index).id;
  }

  std::string m_path;
  std::string m_format;
  // Before m_data, whose streams they edit.
  MzmlTermEditor m_terms;
  MzxmlTimeEditor m_times;
  std::vector<std::string> m_warnings;
  std::set<WarningKind> m_warned;
  msdata::DefaultReaderList m_readers;
  std::unique_ptr<msdata::MSData> m_data;
  msdata::SpectrumListPtr m_list;
};

}  // namespace

std::unique_ptr<SpectrumSource> OpenProteoWizardSpectra(const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    throw FileError(FileError::Kind::Open, path, "cannot open it: it is a folder");
  }
  if (!std::ifstream(path, std::ios::binary).is_open()) {
    throw FileError(FileError::Kind::Open, path,
                    "cannot open it: " + SystemReason("the system refused"));
  }
  std::string format;
  try {
    format = msdata::DefaultReaderList().identify(path);
  } catch (const std::exception& error) {
    throw FileError(FileError::Kind::Open, path, "cannot read it (" + OneLine(error) + ")");
  }
  if (format.empty()) {
    throw FileError(FileError::Kind::Layout, path,
                    "ProteoWizard does not recognise its format as a spectra file (mzML, mzXML, "
                    "MGF)");
  }
  const bool gzipped = IsGzipped(path);
  if ((format == "mzML" || format == "mzXML") && HoldsNulByte(path, gzipped)) {
    throw FileError(
        FileError::Kind::Layout, path,
        "the " + format + " file is damaged: it holds a NUL byte, which XML never holds");
  }
  return std::make_unique<ProteoWizardSpectra>(path, format, gzipped);
}

}  // namespace kestrin
