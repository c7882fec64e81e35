// Drives the spectrum window offscreen through one large run, as a user
// would: the form read, the spectra file opened (until its first spectrum
// is drawn), Annotate, a peak chosen,
// then Export CSV; says how long each took and the longest the window's
// event loop was held up. Run it under /usr/bin/time -v for the peak
// memory:
//   kestrin-window-memory FORM.dat SPECTRA.mzML CSV
// in a folder holding groupformula.txt (and groupmass.txt, if the form
// needs it).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "FakePlatform.h"
#include "ui/Form1.h"
#include "ui/PeakTableModel.h"
#include "ui/SpectrumWindow.h"

namespace {

// The longest gap between the ticks of a 10 ms timer: how long the window
// could not answer.
class HeldUp {
 public:
  HeldUp() {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const qint64 gap = m_since.restart();
      if (gap > m_longest) {
        m_longest = gap;
        m_longestAt = m_clock.elapsed();
      }
    });
    Restart();
    m_timer.start();
  }
  void Restart() {
    m_longest = 0;
    m_since.start();
    m_clock.start();
  }
  qint64 Longest() const { return m_longest; }
  // When the longest ended, from the last Restart.
  qint64 LongestAt() const { return m_longestAt; }

 private:
  QTimer m_timer;
  QElapsedTimer m_since;
  QElapsedTimer m_clock;
  qint64 m_longest = 0;
  qint64 m_longestAt = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kestrin-window-memory FORM.dat SPECTRA.mzML CSV\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  kestrin::testing::FakePlatform platform;
  kestrin::Form1 form(platform);
  form.Load();
  form.ReadFormFile(QString::fromLocal8Bit(argv[1]));
  kestrin::SpectrumWindow& window = form.ShowSpectrumWindow();
  const kestrin::SpectrumWindowControls& controls = window.Controls();
  // The window shown and painted before anything is timed: its first
  // painting is no part of what follows.
  {
    QEventLoop shown;
    QTimer::singleShot(500, &shown, &QEventLoop::quit);
    shown.exec();
  }
  HeldUp heldUp;
  QElapsedTimer took;

  QEventLoop loop;
  const auto report = [&](const char* what) {
    std::printf("%s: %lld ms, held up at most %lld ms (ending at %lld ms)\n", what,
                static_cast<long long>(took.elapsed()), static_cast<long long>(heldUp.Longest()),
                static_cast<long long>(heldUp.LongestAt()));
  };

  // Until the file is open and its first spectrum drawn.
  heldUp.Restart();
  took.start();
  bool opened = false;
  {
    const QMetaObject::Connection failed =
        QObject::connect(&window, &kestrin::SpectrumWindow::OpenFinished, &loop, [&](bool shown) {
          opened = shown;
          if (!shown) loop.quit();
        });
    const QMetaObject::Connection drawn = QObject::connect(
        &window, &kestrin::SpectrumWindow::SpectrumShown, &loop, &QEventLoop::quit);
    window.Open(QString::fromLocal8Bit(argv[2]));
    loop.exec();
    QObject::disconnect(failed);
    QObject::disconnect(drawn);
  }
  if (!opened) {
    std::fprintf(stderr, "%s\n", qPrintable(platform.Messages.join(QStringLiteral(" / "))));
    return 1;
  }
  report("open");
  controls.Ppm->setText(QStringLiteral("10"));
  controls.Da->setText(QString());
  controls.Ions->setEditText(QStringLiteral("[M-H]-,[M-2H]2-"));
  controls.Isotopes->setChecked(true);

  QObject::connect(&window, &kestrin::SpectrumWindow::RunFinished, &loop, &QEventLoop::quit);
  QObject::connect(&window, &kestrin::SpectrumWindow::CandidatesShown, &loop, &QEventLoop::quit);
  heldUp.Restart();
  took.start();
  window.Annotate();
  loop.exec();
  report("annotate");
  std::printf("%zu peaks annotated; %s\n", window.PeakModel().PeakCount(),
              qPrintable(platform.Messages.join(QStringLiteral(" / "))));

  heldUp.Restart();
  took.start();
  // The first peak of candidates of the spectrum shown.
  const kestrin::PeakTableModel& peaks = window.PeakModel();
  for (int row = 0; row < peaks.rowCount(); ++row) {
    if (peaks.Peak(row).CandidateCount == 0) continue;
    controls.Peaks->selectRow(row);
    loop.exec();
    report("candidates of a peak");
    break;
  }

  heldUp.Restart();
  took.start();
  if (!window.ExportCsv(QString::fromLocal8Bit(argv[3]))) return 1;
  loop.exec();
  report("export CSV");
  std::printf("%s\n", qPrintable(controls.Status->text()));
  return 0;
}
