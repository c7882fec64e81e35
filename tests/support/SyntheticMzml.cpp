/*
 * Converts generated spectra into ProteoWizard's in-memory document and lets its writer produce
 * the mzML. The path overload opens the file and passes it to the stream overload, which sets the
 * array encoding, fills the document and writes it. Failures surface as exceptions, and the path
 * overload adds the file's name to them.
 */
#include "support/SyntheticMzml.h"

#include <pwiz/data/msdata/MSDataFile.hpp>

#include <boost/make_shared.hpp>

#include <fstream>
#include <stdexcept>

namespace kestrin::testing {
namespace {

namespace msdata = pwiz::msdata;

// MSData cannot be copied: it is filled in place.
void FillRunData(msdata::MSData& data, const std::vector<SyntheticSpectrum>& spectra) {
  data.id = "run";
  data.run.id = "run";
  data.fileDescription.fileContent.set(pwiz::cv::MS_MS1_spectrum);
  data.fileDescription.fileContent.set(pwiz::cv::MS_centroid_spectrum);
  auto list = boost::make_shared<msdata::SpectrumListSimple>();
  for (std::size_t index = 0; index < spectra.size(); ++index) {
    const SyntheticSpectrum& spectrum = spectra[index];
    auto written = boost::make_shared<msdata::Spectrum>();
    // The index counts from 0 and the scan number from 1, so the first spectrum has index 0 and id
    // "scan=1".
    written->index = index;
    written->id = "scan=" + std::to_string(index + 1);
    written->set(pwiz::cv::MS_ms_level, 1);
    written->set(pwiz::cv::MS_MS1_spectrum);
    written->set(pwiz::cv::MS_centroid_spectrum);
    // Each spectrum comes from a single scan, so nothing was combined; the one scan added below
    // carries the start time.
    written->scanList.set(pwiz::cv::MS_no_combination);
    written->scanList.scans.emplace_back();
    written->scanList.scans.back().set(pwiz::cv::MS_scan_start_time, spectrum.RetentionMinutes,
                                       pwiz::cv::UO_minute);
    // The peaks are split into two parallel arrays: entry i of both belongs to the same peak, so
    // they must be filled together.
    std::vector<double> mz, intensity;
    mz.reserve(spectrum.Peaks.size());
    intensity.reserve(spectrum.Peaks.size());
    for (const Peak& peak : spectrum.Peaks) {
      mz.push_back(peak.Mz);
      intensity.push_back(peak.Intensity);
    }
    written->setMZIntensityArrays(mz, intensity, pwiz::cv::MS_number_of_detector_counts);
    list->spectra.push_back(written);
  }
  data.run.spectrumListPtr = list;
}

}  // namespace

void WriteSyntheticMzml(std::ostream& out, const std::vector<SyntheticSpectrum>& spectra,
                        MzmlArrays arrays) {
  msdata::MSDataFile::WriteConfig config(msdata::MSDataFile::Format_mzML);
  config.binaryDataEncoderConfig.precision = arrays.Precision == ArrayPrecision::Bits32
                                                 ? msdata::BinaryDataEncoder::Precision_32
                                                 : msdata::BinaryDataEncoder::Precision_64;
  config.binaryDataEncoderConfig.compression = arrays.Compression == ArrayCompression::Zlib
                                                   ? msdata::BinaryDataEncoder::Compression_Zlib
                                                   : msdata::BinaryDataEncoder::Compression_None;
  msdata::MSData data;
  FillRunData(data, spectra);
  msdata::MSDataFile::write(data, out, config);
  // Flushing first pushes out buffered bytes, so that a failure to write them shows in the check
  // that follows.
  out.flush();
  if (!out) throw std::runtime_error("the mzML stream failed");
}

void WriteSyntheticMzml(const std::string& path, const std::vector<SyntheticSpectrum>& spectra,
                        MzmlArrays arrays) {
  // Binary mode keeps line ends from being translated, which would shift the byte offsets held in
  // an indexed mzML file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error(path + ": cannot be created");
  try {
    WriteSyntheticMzml(out, spectra, arrays);
    // Closing here rather than in the destructor lets a failure of the last write be seen and
    // reported; the destructor would drop it silently.
    out.close();
    if (!out) throw std::runtime_error("the file could not be closed");
  } catch (const std::exception& error) {
    // Wraps whatever the writer or the checks above threw, keeping the cause in brackets. The
    // failure to open is thrown before the try block and already names the path.
    throw std::runtime_error(path + ": cannot be written (" + error.what() + ")");
  }
}

}  // namespace kestrin::testing
