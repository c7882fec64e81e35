#include "ui/SpectraReader.h"

#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <utility>

#include "files/FileError.h"
#include "files/PeakList.h"
#include "ui/SpectrumRun.h"
#include "ui/TextBytes.h"

namespace kestrin {
namespace {

// How long the thread goes through spectra before it looks at what the
// window asked for since: a spectrum to show waits no longer than this.
constexpr std::chrono::milliseconds SummaryStint(20);

SpectrumSummary Summarise(SpectrumSource& source, std::size_t position) {
  SpectrumSummary summary;
  try {
    summary.Header = source.Header(position);
    for (const Peak& point : source.Signal(position).Points) {
      summary.TotalIntensity += point.Intensity;
      summary.BaseIntensity = std::max(summary.BaseIntensity, point.Intensity);
    }
  } catch (const FileError&) {
    // The spectrum's own reading, when it is shown or searched, says why;
    // here it adds nothing to the run's intensities.
  }
  return summary;
}

}  // namespace

SpectraReader::SpectraReader(SpectraOpener opener, QObject* parent)
    : QObject(parent), m_opener(std::move(opener)), m_onThread(new QObject) {
  qRegisterMetaType<OpenedFile>();
  qRegisterMetaType<SpectrumSignal>();
  qRegisterMetaType<std::vector<SpectrumSummary>>();
  m_thread.setObjectName(QStringLiteral("spectra"));
  m_onThread->moveToThread(&m_thread);
  m_thread.start();
}

SpectraReader::~SpectraReader() {
  // The task going ends; those queued are dropped with the object they
  // are queued to.
  m_thread.quit();
  m_thread.wait();
  delete m_onThread;
}

void SpectraReader::Open(std::string path) {
  const std::uint64_t generation = ++m_generation;
  Post([this, generation, path = std::move(path)] { OpenOnThread(generation, path); });
}

void SpectraReader::Read(std::size_t position) {
  m_wanted = position;
  const std::uint64_t generation = m_openGeneration;
  Post([this, generation] { ReadOnThread(generation); });
}

void SpectraReader::Post(std::function<void()> task) {
  QMetaObject::invokeMethod(m_onThread, std::move(task), Qt::QueuedConnection);
}

void SpectraReader::Tell(std::uint64_t generation, std::function<void()> emitter) {
  QMetaObject::invokeMethod(
      this,
      [this, generation, emitter = std::move(emitter)] {
        if (generation == m_generation) emitter();
      },
      Qt::QueuedConnection);
}

void SpectraReader::OpenOnThread(std::uint64_t generation, const std::string& path) {
  if (generation != m_generation) return;
  OpenFile file;
  file.Generation = generation;
  OpenedFile opened{path, IsPeakListPath(path)};
  try {
    if (opened.PeakList) {
      for (const ListedPeak& peak : ReadPeakList(path)) {
        // A list without intensities is drawn with sticks of one height.
        file.ListPeaks.push_back({peak.Mz, peak.Intensity.value_or(1)});
      }
      opened.ListedPeaks = file.ListPeaks.size();
    } else {
      file.Source = m_opener(path);
      opened.Spectra = file.Source->Count();
      if (opened.Spectra == 0) {
        const QString message = FileNameText(path) + QStringLiteral(": the file holds no spectrum");
        Tell(generation, [this, message] { emit OpenFailed(message); });
        return;
      }
    }
  } catch (const FileError& error) {
    const QString message = FileErrorText(error);
    Tell(generation, [this, message] { emit OpenFailed(message); });
    return;
  }
  // The file open before stays open until now: its spectra can be shown
  // while this one opens, and a failure leaves it as it was.
  m_file = std::move(file);
  Tell(generation, [this, generation, opened] {
    m_openGeneration = generation;
    emit Opened(opened);
  });
  if (m_file.Source) SummariseOnThread(generation);
}

void SpectraReader::SummariseOnThread(std::uint64_t generation) {
  // Until another file is open in its place.
  if (m_file.Generation != generation) return;
  const std::size_t first = m_file.NextSummary;
  const std::size_t count = m_file.Source->Count();
  std::vector<SpectrumSummary> summaries;
  const auto start = std::chrono::steady_clock::now();
  while (m_file.NextSummary <= count && std::chrono::steady_clock::now() - start < SummaryStint) {
    summaries.push_back(Summarise(*m_file.Source, m_file.NextSummary++));
  }
  QMetaObject::invokeMethod(
      this,
      [this, generation, first, summaries = std::move(summaries)] {
        if (generation == m_openGeneration) emit Summarised(first, summaries);
      },
      Qt::QueuedConnection);
  // Behind whatever the window has asked for meanwhile.
  if (m_file.NextSummary <= count) Post([this, generation] { SummariseOnThread(generation); });
}

void SpectraReader::ReadOnThread(std::uint64_t generation) {
  // Another file has been opened since: the window shows it next.
  if (m_file.Generation != generation) return;
  const std::size_t position = m_wanted;
  const auto tell = [this, generation, position](std::function<void()> emitter) {
    QMetaObject::invokeMethod(
        this,
        [this, generation, position, emitter = std::move(emitter)] {
          // A later Read has been answered, or will be.
          if (generation == m_openGeneration && position == m_wanted) emitter();
        },
        Qt::QueuedConnection);
  };
  try {
    SpectrumSignal signal =
        m_file.Source ? m_file.Source->Signal(position) : SpectrumSignal{m_file.ListPeaks, false};
    tell([this, position, signal = std::move(signal)] { emit SpectrumRead(position, signal); });
  } catch (const FileError& error) {
    tell([this, position, message = FileErrorText(error)] { emit ReadFailed(position, message); });
  }
}

}  // namespace kestrin
