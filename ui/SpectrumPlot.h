// The plot of one spectrum with its annotated peaks, over QCustomPlot.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <utility>
#include <vector>

class QCPGraph;
class QCPItemText;
class QCPTextElement;
class QCustomPlot;

namespace kestrin {

// One point of a spectrum: a centroid, or a sample of profile data.
// Mz in m/z, Intensity in the spectrum's own units (>= 0).
struct PlotPeak {
  double Mz;
  double Intensity;

  bool operator==(const PlotPeak&) const = default;
};

// An annotated peak and its text, e.g. "Hex5HexNAc4NeuAc2 [M-2H]2-".
struct PlotLabel {
  double Mz;
  double Intensity;
  QString Text;
};

// A peak recognised as an isotope peak of the envelope whose monoisotopic
// peak lies at MonoisotopicMz: the Mz of that peak's PlotLabel, where it has
// one (within 0.02 m/z).
struct PlotIsotopeMark {
  double Mz;
  double Intensity;
  double MonoisotopicMz;
};

// Shows a spectrum as sticks (centroids) or a line (profile data), with a
// text above each annotated peak, isotope peaks in the colour of their
// envelope, and optionally a predicted envelope mirrored below the axis.
//
// The user zooms the m/z axis alone, to the m/z of a box dragged over the
// plot and with the mouse wheel, within the m/z range of everything shown;
// a double click shows it all. A legend above the plot names each kind of
// stick drawn.
// The intensity axis always follows what is in view: from the lowest
// mirrored value (or 0) to the highest peak, with room above it for a label.
//
// Labels never overlap, hide no stick and are never cut off: at every
// range and size the tallest peaks are labelled first, and a label that
// would meet one already placed or a stick, or not fit inside the plot,
// stays hidden until the user zooms in.
class SpectrumPlot : public QWidget {
  Q_OBJECT

 public:
  explicit SpectrumPlot(QWidget* parent = nullptr);

  // Replaces the spectrum (in any order of m/z) and shows everything. The
  // annotations and the mirrored envelope stay: the caller replaces them
  // with a new spectrum; the envelope is scaled to the new spectrum.
  void SetSpectrum(std::vector<PlotPeak> peaks, bool profile);
  // Replaces the labels and isotope marks. Like SetMirroredEnvelope, keeps
  // the m/z range shown, or shows everything again if everything was shown.
  void SetAnnotations(std::vector<PlotLabel> labels, std::vector<PlotIsotopeMark> isotopes);
  // Draws a candidate's predicted envelope below the axis, one peak per
  // isotope peak (intensities in any unit); empty clears it. The peak of
  // lowest m/z is taken as the monoisotopic one and drawn as tall as the
  // spectrum's highest point within a quarter of the isotope spacing of it
  // (0.25 m/z for a lone peak). Where the spectrum has none, the tallest
  // predicted peak is drawn as tall as the spectrum's highest.
  void SetMirroredEnvelope(std::vector<PlotPeak> predicted);

  // Names what is shown in a line above the legend; empty for no line.
  void SetTitle(const QString& title);
  QString Title() const;

  // Shows lowMz to highMz (m/z, either order), held within the range of
  // everything shown and no narrower than 0.01 m/z.
  void ZoomTo(double lowMz, double highMz);
  // Shows everything: the spectrum, the annotations and the envelope.
  void ShowAll();

  // Writes the plot as it is shown, at its size, to `path`: PNG (at the
  // screen's device pixel ratio), SVG or PDF, chosen by the extension in
  // any case. On failure returns false and sets `error` to one sentence,
  // "<path>: <cause>".
  [[nodiscard]] bool ExportPicture(const QString& path, QString& error);

  // The spectrum drawn, by m/z.
  const std::vector<PlotPeak>& Spectrum() const { return m_peaks; }
  // The texts of the labels drawn at the current range and size, from low
  // to high m/z.
  QStringList VisibleLabels() const;
  // The m/z range shown, low end first.
  std::pair<double, double> MzRange() const;
  // The legend's entries, left to right: one for each kind of stick drawn.
  QStringList LegendEntries() const;
  // The mirrored envelope as drawn: by m/z, each intensity at or below 0
  // in the spectrum's units; empty when none is drawn.
  const std::vector<PlotPeak>& MirroredEnvelope() const { return m_mirrored; }

 signals:
  // After every change of the m/z range shown, by the user or a call.
  void MzRangeChanged(double low, double high);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Label {
    PlotLabel Peak;
    QCPItemText* Item;
    QSize Size;  // in pixels, as the item draws it
  };

  void OnMzRangeChanged(double low, double high);
  void OnScreenChanged();
  void OnLayout();
  // Sets the intensity range for the m/z range in view; true when it changed.
  bool UpdateIntensityRange();
  void PlaceLabels();
  void UpdateFullRange();
  void UpdateMirroredEnvelope();
  void UpdateLegend();
  bool ShowingAll() const;
  // After a setter: everything again if everything was shown, else the same
  // range, held within the new full range.
  void KeepZoom(bool wasShowingAll);

  QCustomPlot* m_plot;
  QCPGraph* m_spectrumGraph;
  QCPGraph* m_predictedGraph;
  QCPTextElement* m_title = nullptr;  // while there is one
  // Per envelope colour: the sticks of annotated and isotope peaks, and the
  // marks on the isotope peaks.
  std::vector<std::pair<QCPGraph*, QCPGraph*>> m_envelopeGraphs;

  std::vector<PlotPeak> m_peaks;      // by m/z
  std::vector<PlotPeak> m_marked;     // annotated and isotope peaks, by m/z
  std::vector<PlotPeak> m_predicted;  // as given
  std::vector<PlotPeak> m_mirrored;   // as drawn (negative), by m/z
  std::vector<Label> m_labels;        // tallest first
  QStringList m_visibleLabels;
  double m_fullLow = 0;
  double m_fullHigh = 1;
  bool m_holdingRange = false;
};

}  // namespace kestrin
