#include "ui/SpectrumPlot.h"

#include <qcustomplot.h>

#include <QFontMetrics>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cmath>

#include "ui/PlotLegend.h"
#include "ui/PlotPicture.h"

namespace kestrin {
namespace {

// Envelopes in the colours of Okabe and Ito's palette, which readers with
// any common colour blindness tell apart; envelopes next to each other in
// m/z take different ones.
constexpr std::array<QRgb, 5> EnvelopeColours = {0x0072B2, 0xD55E00, 0x009E73, 0xCC79A7, 0x56B4E9};
constexpr QRgb UnannotatedColour = 0x707070;
// Black, the palette's colour farthest from every envelope's: its orange
// passed for the vermilion of an observed envelope.
constexpr QRgb PredictedColour = 0x000000;
// Label texts in their envelope's colour, darkened to read well on white.
constexpr int LabelTextDarkness = 150;
// Drawn over the sticks behind a label, so that none runs through its text.
const QColor LabelBackground(255, 255, 255, 220);

// An isotope peak belongs to the label within this of its MonoisotopicMz.
constexpr double EnvelopeMatchMz = 0.02;
constexpr double MinimumMzWidth = 0.01;

// In pixels: around a label's text; between a stick's top and its label;
// the least space between two labels; above the tallest label.
const QMargins LabelPadding(2, 1, 2, 1);
constexpr int LabelGap = 2;
constexpr int LabelSpacing = 2;
constexpr int TopMargin = 2;
constexpr int MinimumDragPixels = 3;

bool ByMz(const PlotPeak& a, const PlotPeak& b) { return a.Mz < b.Mz; }

// The points of `peaks` (by m/z) within `range`.
std::pair<std::vector<PlotPeak>::const_iterator, std::vector<PlotPeak>::const_iterator> Within(
    const std::vector<PlotPeak>& peaks, const QCPRange& range) {
  const auto first = std::lower_bound(peaks.begin(), peaks.end(), range.lower,
                                      [](const PlotPeak& p, double mz) { return p.Mz < mz; });
  const auto last = std::upper_bound(first, peaks.end(), range.upper,
                                     [](double mz, const PlotPeak& p) { return mz < p.Mz; });
  return {first, last};
}

double HighestIn(const std::vector<PlotPeak>& peaks, const QCPRange& range) {
  double highest = 0;
  for (auto [p, end] = Within(peaks, range); p != end; ++p)
    highest = std::max(highest, p->Intensity);
  return highest;
}

double LowestIn(const std::vector<PlotPeak>& peaks, const QCPRange& range) {
  double lowest = 0;
  for (auto [p, end] = Within(peaks, range); p != end; ++p) lowest = std::min(lowest, p->Intensity);
  return lowest;
}

// Below the axis lie the mirrored envelope's intensities: labelled by their
// size, as above it.
class MagnitudeTicker : public QCPAxisTicker {
 protected:
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                       int precision) override {
    return QCPAxisTicker::getTickLabel(std::abs(tick), locale, formatChar, precision);
  }
};

// `range` moved and, if it must, widened or narrowed to lie within `full`.
QCPRange Held(QCPRange range, const QCPRange& full) {
  range.normalize();
  if (range.size() >= full.size()) return full;
  if (range.size() < MinimumMzWidth) {
    const double centre = range.center();
    range = QCPRange(centre - MinimumMzWidth / 2, centre + MinimumMzWidth / 2);
  }
  if (range.lower < full.lower) range += full.lower - range.lower;
  if (range.upper > full.upper) range -= range.upper - full.upper;
  return range;
}

void SetPoints(QCPGraph& graph, const std::vector<PlotPeak>& peaks) {
  QVector<double> mz;
  QVector<double> intensity;
  mz.reserve(static_cast<qsizetype>(peaks.size()));
  intensity.reserve(static_cast<qsizetype>(peaks.size()));
  for (const PlotPeak& p : peaks) {
    mz.push_back(p.Mz);
    intensity.push_back(p.Intensity);
  }
  graph.setData(mz, intensity, std::is_sorted(peaks.begin(), peaks.end(), ByMz));
}

QCPGraph* AddSticks(QCustomPlot& plot, const QString& name, QColor colour, double width) {
  QCPGraph* graph = plot.addGraph();
  graph->setName(name);
  graph->setLineStyle(QCPGraph::lsImpulse);
  graph->setPen(QPen(colour, width));
  // Vertical lines of whole pixels stay sharp; smoothed, they blur into two.
  graph->setAntialiased(false);
  return graph;
}

// The size QCPItemText draws `item` at: its text's bounding box and padding.
QSize LabelSize(const QCPItemText& item, const QPaintDevice* device) {
  const QRect text =
      QFontMetrics(item.font(), device)
          .boundingRect(0, 0, 0, 0, Qt::TextDontClip | item.textAlignment(), item.text());
  return text.marginsAdded(item.padding()).size();
}

}  // namespace

SpectrumPlot::SpectrumPlot(QWidget* parent) : QWidget(parent), m_plot(new QCustomPlot(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_plot);

  m_plot->xAxis->setLabel(QStringLiteral("m/z"));
  m_plot->yAxis->setLabel(QStringLiteral("Intensity"));
  m_plot->yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new MagnitudeTicker));
  // The wheel zooms the m/z axis; a drag draws the box of m/z to zoom to.
  m_plot->setInteractions(QCP::iRangeZoom);
  m_plot->axisRect()->setRangeZoom(Qt::Horizontal);
  m_plot->setSelectionRectMode(QCP::srmCustom);
  connect(m_plot->selectionRect(), &QCPSelectionRect::accepted, this, [this](const QRect& rect) {
    // A click is no box.
    if (rect.width() < MinimumDragPixels) return;
    ZoomTo(m_plot->xAxis->pixelToCoord(rect.left()), m_plot->xAxis->pixelToCoord(rect.right()));
  });
  m_plot->addLayer(QStringLiteral("labels"), m_plot->layer(QStringLiteral("main")),
                   QCustomPlot::limAbove);

  // Graphs named as the legend names them.
  m_spectrumGraph = AddSticks(*m_plot, QStringLiteral("peak"), UnannotatedColour, 1);
  m_predictedGraph = AddSticks(*m_plot, QStringLiteral("predicted envelope"), PredictedColour, 2);
  // The legend in a row of its own above the plot, where it hides no peak.
  PlaceLegendAbove(*m_plot);
  for (std::size_t i = 0; i < EnvelopeColours.size(); ++i) {
    const QColor colour = QColor::fromRgb(EnvelopeColours[i]);
    const QString number = QString::number(i + 1);
    QCPGraph* sticks = AddSticks(
        *m_plot, i == 0 ? QStringLiteral("annotated peak") : QStringLiteral("envelope ") + number,
        colour, 2);
    QCPGraph* marks = m_plot->addGraph();
    marks->setName(i == 0 ? QStringLiteral("isotope peak")
                          : QStringLiteral("isotope marks ") + number);
    marks->setLineStyle(QCPGraph::lsNone);
    marks->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, colour, Qt::white, 5));
    m_envelopeGraphs.emplace_back(sticks, marks);
  }

  UpdateLegend();

  connect(m_plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          [this](const QCPRange& range) { OnMzRangeChanged(range.lower, range.upper); });
  connect(m_plot, &QCustomPlot::afterLayout, this, &SpectrumPlot::OnLayout);
  connect(m_plot, &QCustomPlot::mouseDoubleClick, this, &SpectrumPlot::ShowAll);
  m_plot->xAxis->setRange(m_fullLow, m_fullHigh);
  UpdateIntensityRange();
}

void SpectrumPlot::SetSpectrum(std::vector<PlotPeak> peaks, bool profile) {
  std::stable_sort(peaks.begin(), peaks.end(), ByMz);
  m_peaks = std::move(peaks);
  SetPoints(*m_spectrumGraph, m_peaks);
  m_spectrumGraph->setLineStyle(profile ? QCPGraph::lsLine : QCPGraph::lsImpulse);
  m_spectrumGraph->setAntialiased(profile);
  UpdateMirroredEnvelope();
  UpdateFullRange();
  UpdateLegend();
  ShowAll();
}

void SpectrumPlot::SetAnnotations(std::vector<PlotLabel> labels,
                                  std::vector<PlotIsotopeMark> isotopes) {
  const bool wasShowingAll = ShowingAll();
  for (const Label& label : m_labels) m_plot->removeItem(label.Item);
  m_labels.clear();

  // Envelopes by m/z, so that neighbours take different colours; an isotope
  // mark joins the label at its monoisotopic m/z, or forms an envelope of
  // its own with the other marks of that m/z.
  std::vector<double> envelopeMz;
  for (const PlotLabel& label : labels) envelopeMz.push_back(label.Mz);
  for (const PlotIsotopeMark& mark : isotopes) envelopeMz.push_back(mark.MonoisotopicMz);
  std::sort(envelopeMz.begin(), envelopeMz.end());
  std::vector<std::size_t> envelopeIndex(envelopeMz.size());
  for (std::size_t i = 1; i < envelopeMz.size(); ++i) {
    const bool same = envelopeMz[i] - envelopeMz[i - 1] <= EnvelopeMatchMz;
    envelopeIndex[i] = envelopeIndex[i - 1] + (same ? 0 : 1);
  }
  const auto colourOf = [&](double monoisotopicMz) {
    const auto at = std::lower_bound(envelopeMz.begin(), envelopeMz.end(), monoisotopicMz);
    return envelopeIndex[static_cast<std::size_t>(at - envelopeMz.begin())] %
           EnvelopeColours.size();
  };

  std::vector<std::vector<PlotPeak>> sticks(EnvelopeColours.size());
  std::vector<std::vector<PlotPeak>> marks(EnvelopeColours.size());
  m_marked.clear();
  for (const PlotIsotopeMark& mark : isotopes) {
    const std::size_t colour = colourOf(mark.MonoisotopicMz);
    sticks[colour].push_back({mark.Mz, mark.Intensity});
    marks[colour].push_back({mark.Mz, mark.Intensity});
    m_marked.push_back({mark.Mz, mark.Intensity});
  }

  // Tallest first, the order labels are placed in; among equals, by m/z.
  std::stable_sort(labels.begin(), labels.end(), [](const PlotLabel& a, const PlotLabel& b) {
    return a.Intensity != b.Intensity ? a.Intensity > b.Intensity : a.Mz < b.Mz;
  });
  for (PlotLabel& label : labels) {
    const std::size_t colour = colourOf(label.Mz);
    sticks[colour].push_back({label.Mz, label.Intensity});
    m_marked.push_back({label.Mz, label.Intensity});
    auto* item = new QCPItemText(m_plot);
    item->setLayer(QStringLiteral("labels"));
    item->setSelectable(false);
    item->setFont(m_plot->font());
    item->setColor(QColor::fromRgb(EnvelopeColours[colour]).darker(LabelTextDarkness));
    item->setBrush(LabelBackground);
    item->setPadding(LabelPadding);
    item->setText(label.Text);
    item->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    item->position->setType(QCPItemPosition::ptAbsolute);
    item->setVisible(false);
    const QSize size = LabelSize(*item, m_plot);
    m_labels.push_back({std::move(label), item, size});
  }

  for (std::size_t i = 0; i < EnvelopeColours.size(); ++i) {
    std::sort(sticks[i].begin(), sticks[i].end(), ByMz);
    std::sort(marks[i].begin(), marks[i].end(), ByMz);
    SetPoints(*m_envelopeGraphs[i].first, sticks[i]);
    SetPoints(*m_envelopeGraphs[i].second, marks[i]);
  }
  std::sort(m_marked.begin(), m_marked.end(), ByMz);
  UpdateFullRange();
  UpdateLegend();
  KeepZoom(wasShowingAll);
}

void SpectrumPlot::SetMirroredEnvelope(std::vector<PlotPeak> predicted) {
  const bool wasShowingAll = ShowingAll();
  m_predicted = std::move(predicted);
  UpdateMirroredEnvelope();
  UpdateFullRange();
  UpdateLegend();
  KeepZoom(wasShowingAll);
}

void SpectrumPlot::SetTitle(const QString& title) {
  if (title.isEmpty()) {
    if (m_title == nullptr) return;
    // A plot without a title is laid out as it always was.
    m_plot->plotLayout()->remove(m_title);
    m_plot->plotLayout()->simplify();
    m_title = nullptr;
  } else if (m_title == nullptr) {
    m_plot->plotLayout()->insertRow(0);
    m_plot->plotLayout()->setRowStretchFactor(0, 0.001);
    m_title = new QCPTextElement(m_plot, title, m_plot->font());
    m_plot->plotLayout()->addElement(0, 0, m_title);
  } else {
    m_title->setText(title);
  }
  m_plot->replot();
}

QString SpectrumPlot::Title() const { return m_title != nullptr ? m_title->text() : QString(); }

void SpectrumPlot::ZoomTo(double lowMz, double highMz) {
  m_plot->xAxis->setRange(Held(QCPRange(lowMz, highMz), QCPRange(m_fullLow, m_fullHigh)));
  // No signal comes when the range stays the same; the data may have changed.
  UpdateIntensityRange();
  m_plot->replot();
}

void SpectrumPlot::ShowAll() { ZoomTo(m_fullLow, m_fullHigh); }

bool SpectrumPlot::ExportPicture(const QString& path, QString& error) {
  // The labels placed for the plot's present size, which the files have.
  m_plot->replot();
  return SavePlotPicture(*m_plot, path, QStringLiteral("Spectrum"), error);
}

QStringList SpectrumPlot::VisibleLabels() const { return m_visibleLabels; }

std::pair<double, double> SpectrumPlot::MzRange() const {
  const QCPRange range = m_plot->xAxis->range();
  return {range.lower, range.upper};
}

void SpectrumPlot::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // QCustomPlot takes the device pixel ratio when it is made, before it is
  // in a window; a window may also move to a screen of another ratio.
  if (QWindow* window = this->window()->windowHandle()) {
    connect(window, &QWindow::screenChanged, this, &SpectrumPlot::OnScreenChanged,
            Qt::UniqueConnection);
  }
  OnScreenChanged();
}

void SpectrumPlot::OnMzRangeChanged(double low, double high) {
  if (!m_holdingRange) {
    const QCPRange held = Held(QCPRange(low, high), QCPRange(m_fullLow, m_fullHigh));
    if (held != QCPRange(low, high)) {
      // The nested change does the rest, once.
      m_holdingRange = true;
      m_plot->xAxis->setRange(held);
      m_holdingRange = false;
      return;
    }
  }
  UpdateIntensityRange();
  emit MzRangeChanged(low, high);
}

void SpectrumPlot::OnScreenChanged() {
  const double ratio = m_plot->devicePixelRatioF();
  if (ratio == m_plot->bufferDevicePixelRatio()) return;
  m_plot->setBufferDevicePixelRatio(ratio);
  m_plot->replot();
}

void SpectrumPlot::OnLayout() {
  // The intensity range needs the axis rect's height, known only now. Its
  // tick labels may need another width, but never another height: one
  // layout more gives the final geometry.
  if (UpdateIntensityRange()) {
    m_plot->plotLayout()->update(QCPLayoutElement::upPreparation);
    m_plot->plotLayout()->update(QCPLayoutElement::upMargins);
    m_plot->plotLayout()->update(QCPLayoutElement::upLayout);
  }
  PlaceLabels();
}

bool SpectrumPlot::UpdateIntensityRange() {
  const QCPRange mz = m_plot->xAxis->range();
  double top = std::max(HighestIn(m_peaks, mz), HighestIn(m_marked, mz));
  // A little space below the deepest mirrored stick, off the plot's edge.
  const double bottom = 1.05 * LowestIn(m_mirrored, mz);
  if (top <= 0 && bottom >= 0) top = 1;
  // The tallest stick in view ends `room` pixels below the top, where its
  // label fits: (upper - top) / (upper - bottom) = room / height. Half the
  // plot at most, for a plot too small to hold labels anyway.
  const double room = QFontMetrics(m_plot->font(), m_plot).height() + LabelPadding.top() +
                      LabelPadding.bottom() + LabelGap + TopMargin;
  const int height = m_plot->axisRect()->height();
  const double share = height > 0 ? std::min(room / height, 0.5) : 0.5;
  const QCPRange range(bottom, (top - share * bottom) / (1 - share));
  if (range == m_plot->yAxis->range()) return false;
  m_plot->yAxis->setRange(range);
  return true;
}

void SpectrumPlot::PlaceLabels() {
  const QRect area = m_plot->axisRect()->rect();
  const QCPRange mz = m_plot->xAxis->range();
  std::vector<QRect> placed;
  std::vector<std::pair<double, QString>> shown;
  for (const Label& label : m_labels) {
    bool visible = false;
    if (mz.contains(label.Peak.Mz)) {
      const QSize size = label.Size;
      const double x = m_plot->xAxis->coordToPixel(label.Peak.Mz);
      const double y = m_plot->yAxis->coordToPixel(label.Peak.Intensity);
      QRect rect(qRound(x - size.width() / 2.0), qRound(y) - LabelGap - size.height(), size.width(),
                 size.height());
      // A label near an edge moves inwards rather than be cut off; it still
      // spans its stick.
      if (rect.width() <= area.width()) {
        rect.moveLeft(
            std::clamp(rect.left(), area.left(), area.left() + area.width() - rect.width()));
      }
      const QRect reach = rect.adjusted(-LabelSpacing, -LabelSpacing, LabelSpacing, LabelSpacing);
      // No stick under the box reaches into it: a label hides no peak.
      const QCPRange under(m_plot->xAxis->pixelToCoord(reach.left()),
                           m_plot->xAxis->pixelToCoord(reach.right() + 1));
      const double tallestUnder = std::max(HighestIn(m_peaks, under), HighestIn(m_marked, under));
      visible = area.contains(rect) && m_plot->yAxis->coordToPixel(tallestUnder) > reach.bottom() &&
                std::none_of(placed.begin(), placed.end(),
                             [&](const QRect& other) { return reach.intersects(other); });
      if (visible) {
        placed.push_back(rect);
        shown.emplace_back(label.Peak.Mz, label.Peak.Text);
        label.Item->position->setCoords(rect.left(), rect.top());
      }
    }
    label.Item->setVisible(visible);
  }
  std::stable_sort(shown.begin(), shown.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  m_visibleLabels.clear();
  for (const auto& [labelMz, text] : shown) m_visibleLabels.push_back(text);
}

void SpectrumPlot::UpdateFullRange() {
  double low = 0;
  double high = 0;
  bool any = false;
  for (const std::vector<PlotPeak>* peaks : {&m_peaks, &m_marked, &m_mirrored}) {
    if (peaks->empty()) continue;
    low = any ? std::min(low, peaks->front().Mz) : peaks->front().Mz;
    high = any ? std::max(high, peaks->back().Mz) : peaks->back().Mz;
    any = true;
  }
  if (!any) {
    m_fullLow = 0;
    m_fullHigh = 1;
    return;
  }
  // Room beside the outermost sticks, and some for a lone one.
  const double margin = std::max(0.02 * (high - low), 0.5);
  m_fullLow = low - margin;
  m_fullHigh = high + margin;
}

void SpectrumPlot::UpdateMirroredEnvelope() {
  m_mirrored.clear();
  std::vector<PlotPeak> predicted = m_predicted;
  std::stable_sort(predicted.begin(), predicted.end(), ByMz);
  if (!predicted.empty()) {
    const PlotPeak& monoisotopic = predicted.front();
    // A quarter of the isotope spacing, so that the next isotope peak of
    // the spectrum is never taken for the monoisotopic one.
    const double window = predicted.size() > 1 ? (predicted[1].Mz - monoisotopic.Mz) / 4 : 0.25;
    const double observed =
        HighestIn(m_peaks, QCPRange(monoisotopic.Mz - window, monoisotopic.Mz + window));
    double tallest = 0;
    for (const PlotPeak& p : predicted) tallest = std::max(tallest, p.Intensity);
    double highest = 0;
    for (const PlotPeak& p : m_peaks) highest = std::max(highest, p.Intensity);
    double scale = 0;
    if (observed > 0 && monoisotopic.Intensity > 0) {
      scale = observed / monoisotopic.Intensity;
    } else if (tallest > 0) {
      scale = (highest > 0 ? highest : 1) / tallest;
    }
    for (const PlotPeak& p : predicted) m_mirrored.push_back({p.Mz, -p.Intensity * scale});
  }
  SetPoints(*m_predictedGraph, m_mirrored);
}

void SpectrumPlot::UpdateLegend() {
  m_plot->legend->clearItems();
  for (QCPGraph* graph : {m_spectrumGraph, m_envelopeGraphs.front().first,
                          m_envelopeGraphs.front().second, m_predictedGraph}) {
    // What the plot holds: the first envelope's colour stands for all.
    const bool drawn = graph == m_envelopeGraphs.front().first
                           ? !m_labels.empty()
                           : (graph == m_envelopeGraphs.front().second
                                  ? std::any_of(m_envelopeGraphs.begin(), m_envelopeGraphs.end(),
                                                [](const auto& graphs) {
                                                  return !graphs.second->data()->isEmpty();
                                                })
                                  : !graph->data()->isEmpty());
    if (drawn) graph->addToLegend();
  }
}

QStringList SpectrumPlot::LegendEntries() const { return LegendNames(*m_plot); }

bool SpectrumPlot::ShowingAll() const {
  return m_plot->xAxis->range() == QCPRange(m_fullLow, m_fullHigh);
}

void SpectrumPlot::KeepZoom(bool wasShowingAll) {
  if (wasShowingAll) {
    ShowAll();
    return;
  }
  const auto [low, high] = MzRange();
  ZoomTo(low, high);
}

}  // namespace kestrin
