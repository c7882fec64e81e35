#include "ui/PeakTableModel.h"

#include "annotation/SpectrumTargets.h"
#include "ui/TextBytes.h"

namespace kestrin {
namespace {

QVariant Number(const std::optional<double>& value) {
  return value ? QVariant(*value) : QVariant();
}

QVariant Alignment(bool numeric) {
  return QVariant::fromValue(Qt::Alignment(numeric ? Qt::AlignRight | Qt::AlignVCenter
                                                   : Qt::AlignLeft | Qt::AlignVCenter));
}

QString PeakComposition(const AnnotatedPeak& peak) {
  if (peak.IsotopeOf) {
    return QStringLiteral("isotope %1 of %2")
        .arg(peak.IsotopeOf->Isotope)
        .arg(MzText(peak.IsotopeOf->LowerMz));
  }
  if (peak.Best) return Latin1Text(peak.Candidates[*peak.Best].Composition);
  if (peak.SearchesAtCapacity > 0) return QStringLiteral("stopped at 500");
  return {};
}

}  // namespace

QString MzText(double mz) { return QString::number(mz, 'f', 5); }

PeakTableModel::PeakTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void PeakTableModel::Clear() {
  beginResetModel();
  m_bySpectrum.clear();
  m_peakCount = 0;
  endResetModel();
}

void PeakTableModel::Append(std::size_t position, const std::vector<AnnotatedPeak>& peaks) {
  if (peaks.empty()) return;
  std::vector<AnnotatedPeak>& kept = m_bySpectrum[position];
  const bool shown = position == m_shown;
  const int first = static_cast<int>(kept.size());
  if (shown) beginInsertRows({}, first, first + static_cast<int>(peaks.size()) - 1);
  kept.insert(kept.end(), peaks.begin(), peaks.end());
  m_peakCount += peaks.size();
  if (shown) endInsertRows();
}

void PeakTableModel::ShowSpectrum(std::size_t position) {
  if (position == m_shown) return;
  beginResetModel();
  m_shown = position;
  endResetModel();
}

std::span<const AnnotatedPeak> PeakTableModel::ShownPeaks() const {
  const auto found = m_bySpectrum.find(m_shown);
  if (found == m_bySpectrum.end()) return {};
  return found->second;
}

int PeakTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(ShownPeaks().size());
}

int PeakTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant PeakTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const AnnotatedPeak& peak = Peak(index.row());
  const AnnotatedCandidate* best = peak.Best ? &peak.Candidates[*peak.Best] : nullptr;
  const auto column = static_cast<Column>(index.column());
  if (role == Qt::TextAlignmentRole) {
    return Alignment(column != CompositionColumn && column != IonColumn);
  }
  if (role == Qt::DisplayRole) {
    switch (column) {
      case MzColumn:
        return MzText(peak.Mz);
      case IntensityColumn:
        return peak.Intensity ? Latin1Text(IntensityText(*peak.Intensity)) : QString();
      case CompositionColumn:
        return PeakComposition(peak);
      case IonColumn:
        return best ? Latin1Text(best->Ion) : QString();
      case ErrorPpmColumn:
        return best ? Latin1Text(best->ErrorPpmText) : QString();
      case ScoreColumn:
        return best ? Latin1Text(best->ScoreText) : QString();
      case CandidatesColumn:
        return QString::number(peak.CandidateCount);
      case ColumnCount:
        break;
    }
    return {};
  }
  if (role == SortRole) {
    switch (column) {
      case MzColumn:
        return peak.Mz;
      case IntensityColumn:
        return Number(peak.Intensity);
      case CompositionColumn:
        return PeakComposition(peak);
      case IonColumn:
        return best ? Latin1Text(best->Ion) : QString();
      case ErrorPpmColumn:
        return best ? Number(best->ErrorPpm) : QVariant();
      case ScoreColumn:
        return best ? Number(best->Score) : QVariant();
      case CandidatesColumn:
        return static_cast<qulonglong>(peak.CandidateCount);
      case ColumnCount:
        break;
    }
  }
  return {};
}

QVariant PeakTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (static_cast<Column>(section)) {
    case MzColumn:
      return QStringLiteral("m/z");
    case IntensityColumn:
      return QStringLiteral("Intensity");
    case CompositionColumn:
      return QStringLiteral("Composition");
    case IonColumn:
      return QStringLiteral("Ion");
    case ErrorPpmColumn:
      return QStringLiteral("Error (ppm)");
    case ScoreColumn:
      return QStringLiteral("Isotope score");
    case CandidatesColumn:
      return QStringLiteral("Candidates");
    case ColumnCount:
      break;
  }
  return {};
}

CandidateTableModel::CandidateTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void CandidateTableModel::SetPeak(const AnnotatedPeak& peak) {
  beginResetModel();
  m_candidates = peak.Candidates;
  endResetModel();
}

void CandidateTableModel::Clear() {
  beginResetModel();
  m_candidates.clear();
  endResetModel();
}

int CandidateTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_candidates.size());
}

int CandidateTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant CandidateTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const AnnotatedCandidate& candidate = Candidate(index.row());
  const bool ranked = candidate.Rank > 0;
  const bool sameFormula = candidate.SameFormula > 0;
  const auto column = static_cast<Column>(index.column());
  if (role == Qt::TextAlignmentRole) {
    return Alignment(column != CompositionColumn && column != FormulaColumn && column != IonColumn);
  }
  if (role == Qt::DisplayRole) {
    switch (column) {
      case CompositionColumn:
        return Latin1Text(candidate.Composition);
      case FormulaColumn:
        return Latin1Text(candidate.Formula);
      case IonColumn:
        return Latin1Text(candidate.Ion);
      case MzColumn:
        return MzText(candidate.Mz);
      case ErrorPpmColumn:
        return Latin1Text(candidate.ErrorPpmText);
      case ScoreColumn:
        return Latin1Text(candidate.ScoreText);
      case IsotopeErrorColumn:
        return ranked ? QString::number(candidate.IsotopeError) : QString();
      case RankColumn:
        return ranked ? QString::number(candidate.Rank) : QString();
      case SameFormulaColumn:
        return sameFormula ? QString::number(candidate.SameFormula) : QString();
      case ColumnCount:
        break;
    }
    return {};
  }
  if (role == SortRole) {
    switch (column) {
      case CompositionColumn:
      case FormulaColumn:
      case IonColumn:
        return data(index, Qt::DisplayRole);
      case MzColumn:
        return candidate.Mz;
      case ErrorPpmColumn:
        return Number(candidate.ErrorPpm);
      case ScoreColumn:
        return Number(candidate.Score);
      case IsotopeErrorColumn:
        return ranked ? QVariant(candidate.IsotopeError) : QVariant();
      case RankColumn:
        return ranked ? QVariant(candidate.Rank) : QVariant();
      case SameFormulaColumn:
        return sameFormula ? QVariant(candidate.SameFormula) : QVariant();
      case ColumnCount:
        break;
    }
  }
  if (role == Qt::ToolTipRole && column == SameFormulaColumn && sameFormula) {
    const QString others =
        candidate.SameFormula == 1
            ? QStringLiteral("1 other candidate of this peak has")
            : QStringLiteral("%1 other candidates of this peak have").arg(candidate.SameFormula);
    return others + QStringLiteral(" the formula ") + Latin1Text(candidate.Formula);
  }
  return {};
}

QVariant CandidateTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (static_cast<Column>(section)) {
    case CompositionColumn:
      return QStringLiteral("Composition");
    case FormulaColumn:
      return QStringLiteral("Formula");
    case IonColumn:
      return QStringLiteral("Ion");
    case MzColumn:
      return QStringLiteral("m/z");
    case ErrorPpmColumn:
      return QStringLiteral("Error (ppm)");
    case ScoreColumn:
      return QStringLiteral("Isotope score");
    case IsotopeErrorColumn:
      return QStringLiteral("Isotope error");
    case RankColumn:
      return QStringLiteral("Rank");
    case SameFormulaColumn:
      return QStringLiteral("Same formula");
    case ColumnCount:
      break;
  }
  return {};
}

}  // namespace kestrin
