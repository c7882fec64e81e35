// The spectrum window's open file, read on a thread of its own.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "annotation/SpectrumSource.h"

namespace kestrin {

// Opens a spectra file, as OpenSpectrumFile does; throws FileError.
using SpectraOpener = std::function<std::unique_ptr<SpectrumSource>(const std::string& path)>;

// A file once it is open.
struct OpenedFile {
  std::string Path;       // bytes, as given to Open
  bool PeakList = false;  // see IsPeakListPath
  std::size_t Spectra = 0;
  std::size_t ListedPeaks = 0;  // a peak list's peaks; 0 for a spectra file
};

// One spectrum of a spectra file as the reader has gone through it: its
// header, and the total and the largest of its points' intensities (as
// stored: a profile spectrum's samples, not its picked peaks).
struct SpectrumSummary {
  SpectrumHeader Header;
  double TotalIntensity = 0;
  double BaseIntensity = 0;
};

// Reads the window's file on its own thread, so that neither opening it
// (ProteoWizard's open takes a tenth of a second on a large run) nor
// reading a spectrum ever holds up the window: the file is opened, its
// spectra gone through in order for their headers and intensities, and the
// points of the spectrum shown read there, and all of it reaches the
// window only through signals queued to the reader's own thread.
// Destroying the reader waits for what it is reading (one spectrum at
// most) and ends its thread.
class SpectraReader : public QObject {
  Q_OBJECT

 public:
  explicit SpectraReader(SpectraOpener opener, QObject* parent = nullptr);
  ~SpectraReader() override;
  SpectraReader(const SpectraReader&) = delete;
  SpectraReader& operator=(const SpectraReader&) = delete;

  // Starts opening `path` (bytes): a peak list when IsPeakListPath says so,
  // else a spectra file through the opener. Then one Opened, followed by
  // Summarised for every spectrum of a spectra file, in order, a few
  // spectra at a time; or one OpenFailed. No Opened or OpenFailed of an
  // earlier Open comes after this call; the file open stays open, for
  // Read and its Summarised, until this one's Opened.
  void Open(std::string path);
  // Starts reading the points of the spectrum at `position` (1-based; 0
  // for a peak list, its peaks) of the file open: one SpectrumRead or
  // ReadFailed. Of several positions asked for before the reader gets to
  // them, only the last is read.
  void Read(std::size_t position);

 signals:
  void Opened(const kestrin::OpenedFile& file);
  // The file cannot be opened, holds no spectrum, or is a peak list that
  // cannot be read: one sentence naming the file and the cause.
  void OpenFailed(const QString& message);
  // The spectra at `first` (1-based) and on, in order.
  void Summarised(std::size_t first, const std::vector<kestrin::SpectrumSummary>& spectra);
  void SpectrumRead(std::size_t position, const kestrin::SpectrumSignal& signal);
  void ReadFailed(std::size_t position, const QString& message);

 private:
  // What the reader's thread holds: only its tasks touch it.
  struct OpenFile {
    std::uint64_t Generation = 0;
    std::unique_ptr<SpectrumSource> Source;
    std::vector<Peak> ListPeaks;
    std::size_t NextSummary = 1;
  };

  void OpenOnThread(std::uint64_t generation, const std::string& path);
  void SummariseOnThread(std::uint64_t generation);
  void ReadOnThread(std::uint64_t generation);
  // Runs `task` on the reader's thread, after the tasks posted before it.
  void Post(std::function<void()> task);
  // Emits on the window's thread, unless another Open has been called since.
  void Tell(std::uint64_t generation, std::function<void()> emitter);

  SpectraOpener m_opener;
  QThread m_thread;
  QObject* m_onThread;
  // The last Open's, and that of the file whose Opened the window has had.
  std::atomic<std::uint64_t> m_generation = 0;
  std::uint64_t m_openGeneration = 0;
  // The position Read asked for last, for the task that reads it.
  std::atomic<std::size_t> m_wanted = 0;
  OpenFile m_file;
};

}  // namespace kestrin

Q_DECLARE_METATYPE(kestrin::OpenedFile)
Q_DECLARE_METATYPE(kestrin::SpectrumSignal)
Q_DECLARE_METATYPE(std::vector<kestrin::SpectrumSummary>)
