#include "features/FeatureSearch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <string>
#include <utility>

#include "annotation/CompositionName.h"
#include "annotation/IsotopeScorer.h"
#include "annotation/SpectrumSource.h"
#include "annotation/TargetSearch.h"
#include "annotation/WorkerPool.h"
#include "core/SearchProgress.h"
#include "core/SearchSettings.h"
#include "features/Elutions.h"
#include "features/FeatureAssembly.h"
#include "features/IonSignal.h"
#include "features/MassTraces.h"
#include "features/RunView.h"
#include "features/Signals.h"
#include "files/FileError.h"
#include "isotopes/EnvelopeCache.h"

namespace kestrin {
namespace {

// What the pool's threads are told: only whether to stop.
class StopFlag : public SearchProgress {
 public:
  void ShowStatus(const std::string&) override {}
  void Repaint() override {}
  ProgressRepaints ProgressPace() const override { return ProgressRepaints::None; }
  bool StopRequested() override { return Stop.load(std::memory_order_relaxed); }

  std::atomic<bool> Stop = false;
};

// Runs jobs 0 to count - 1 on the pool and waits for them in order,
// calling `done(i)` on this thread as job i is waited for; asks `progress`
// whether to stop meanwhile. False when it stopped.
template <typename Done>
bool RunJobs(WorkerPool& pool, std::size_t count, const std::function<bool(std::size_t)>& job,
             SearchProgress& progress, StopFlag& stop, Done done) {
  std::vector<std::future<bool>> jobs;
  jobs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (progress.StopRequested()) stop.Stop = true;
    if (stop.Stop) break;
    jobs.push_back(pool.Submit([&job, &stop, i] { return !stop.Stop && job(i); }));
  }
  bool completed = jobs.size() == count;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    while (jobs[i].wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
      if (progress.StopRequested()) stop.Stop = true;
    }
    // Every job is waited for, even after a stop, since they refer to
    // this call's data; the first error is thrown once all have ended.
    if (!jobs[i].get()) completed = false;
    if (progress.StopRequested()) stop.Stop = true;
    if (completed && !stop.Stop) done(i);
  }
  return completed && !stop.Stop;
}

// A composition met as an ion type by a trace's search.
struct Seed {
  std::array<std::int16_t, MaxGroups> Counts;
  std::size_t IonPosition;
  std::size_t Trace;

  bool operator<(const Seed& other) const {
    if (Counts != other.Counts) return Counts < other.Counts;
    if (IonPosition != other.IonPosition) return IonPosition < other.IonPosition;
    return Trace < other.Trace;
  }
  bool operator==(const Seed&) const = default;
};

SearchSettings RunSettings(const AnnotationRequest& request) {
  SearchSettings settings = DeriveSearchSettings(request.Form);
  settings.Rules = request.Rules;
  return settings;
}

// One ion elution of a composition.
struct IonElution {
  std::size_t Model = 0;   // among the composition's models
  std::size_t Signal = 0;  // the signal read around it, among the composition's
  std::size_t First = 0;
  std::size_t Last = 0;
  std::size_t Apex = 0;
};

// What one feature search works with, made once.
class FeatureFinder {
 public:
  FeatureFinder(const FeatureRequest& request, const RunSpectra& run)
      : m_request(request),
        m_view(run, request.MassOffsetPpm),
        m_settings(RunSettings(request.Search)),
        m_envelopes(request.Search.Ions.empty() ? IonMz::OfFormCharge : IonMz::OfIonType) {
    if (request.Search.Isotopes) m_groupFormulas = request.Search.Isotopes->GroupFormulas;
  }

  const RunView& View() const { return m_view; }
  const SearchSettings& Settings() const { return m_settings; }
  int IsotopeErrors() const {
    return m_request.Search.Isotopes ? m_request.Search.Isotopes->IsotopeErrors : 0;
  }

  std::optional<ElementFormula> FormulaOf(const std::array<std::int16_t, MaxGroups>& counts) const {
    Hit hit;
    hit.Counts = counts;
    return CompositionFormula(hit, m_settings.GroupCount, m_groupFormulas);
  }

  // The model of the composition of `formula` as the ion type at
  // `ionPosition` (the form's charge without ion types).
  std::optional<IonModel> ModelAs(const ElementFormula& formula, std::size_t ionPosition) {
    ElementFormula ion = formula;
    int charge = static_cast<int>(std::lround(m_settings.ChargeValue));
    if (!m_request.Search.Ions.empty()) {
      const IonType& type = m_request.Search.Ions[ionPosition];
      try {
        ion.Add(type.AdductFormula);
      } catch (const std::overflow_error&) {
        return std::nullopt;  // more atoms than any envelope is computed for
      }
      charge = type.Charge;
    }
    if (charge == 0) return std::nullopt;
    const Envelope* envelope = m_envelopes.IonEnvelope(ion, charge);
    if (envelope == nullptr) return std::nullopt;
    return ModelOf(*envelope, ionPosition, charge);
  }

  // The composition's features, from the traces its ions were met in
  // (`seeds`, of that composition, by ion position).
  std::vector<AssembledFeature> CompositionFeatures(const std::vector<MassTrace>& traces,
                                                    std::span<const Seed> seeds) {
    std::vector<AssembledFeature> found;
    const std::optional<ElementFormula> formula = FormulaOf(seeds.front().Counts);
    if (!formula) return found;
    const std::size_t minScans = MinScansOf(m_view);
    std::vector<IonModel> models;
    std::vector<IonSignal> signals;
    std::vector<IonElution> elutions;
    for (std::size_t from = 0; from < seeds.size();) {
      std::size_t to = from + 1;
      while (to < seeds.size() && seeds[to].IonPosition == seeds[from].IonPosition) ++to;
      std::optional<IonModel> model = ModelAs(*formula, seeds[from].IonPosition);
      if (model) {
        models.push_back(std::move(*model));
        ElutionsOf(models.size() - 1, models.back(), traces, seeds.subspan(from, to - from),
                   minScans, signals, elutions);
      }
      from = to;
    }
    for (const std::vector<std::size_t>& group : MergedElutions(models, elutions)) {
      std::vector<IonPart> parts;
      for (const std::size_t e : group) {
        const IonElution& elution = elutions[e];
        const IonModel& model = models[elution.Model];
        parts.push_back({&model, &signals[elution.Signal], elution.First, elution.Last});
      }
      std::optional<AssembledFeature> feature = AssembleFeature(
          m_view, seeds.front().Counts, *formula, parts, {IsotopeErrors(), std::nullopt, minScans});
      if (feature) found.push_back(std::move(*feature));
    }
    return WithoutStray(std::move(found));
  }

  EnvelopeCache& Envelopes() { return m_envelopes; }

 private:
  // The ion's elutions around the traces it was met in.
  void ElutionsOf(std::size_t modelIndex, const IonModel& model,
                  const std::vector<MassTrace>& traces, std::span<const Seed> seeds,
                  std::size_t minScans, std::vector<IonSignal>& signals,
                  std::vector<IonElution>& elutions) const {
    // The traces' spans, widened by a gap, merged where they overlap: the
    // elution of an ion lies where its peaks were traced.
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    const std::size_t last = m_view.Count() - 1;
    for (const Seed& seed : seeds) {
      const MassTrace& trace = traces[seed.Trace];
      spans.emplace_back(trace.FirstSpectrum - std::min(trace.FirstSpectrum, TraceGap + 1),
                         std::min(last, trace.LastSpectrum + TraceGap + 1));
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<std::size_t, std::size_t>> merged;
    for (const auto& span : spans) {
      if (!merged.empty() && span.first <= merged.back().second + 1) {
        merged.back().second = std::max(merged.back().second, span.second);
      } else {
        merged.push_back(span);
      }
    }
    for (const auto& [first, end] : merged) {
      signals.push_back(ReadIonSignal(m_view, model, m_request.Search.TargetTolerance, first, end));
      const IonSignal& signal = signals.back();
      std::vector<double> intensity(end - first + 1, 0);
      std::vector<bool> holds(end - first + 1, false);
      for (std::size_t s = first; s <= end; ++s) {
        for (std::size_t p = 0; p < signal.Positions; ++p) intensity[s - first] += signal.At(s, p);
        holds[s - first] = signal.Holds(s, model);
      }
      for (const ElutionSpan& span : FindElutions(intensity, holds, minScans)) {
        elutions.push_back({modelIndex, signals.size() - 1, first + span.First, first + span.Last,
                            first + span.Apex});
      }
    }
  }

  // A composition's features without the strays: a feature unlikely as a
  // molecule (below RecognisedScore) within the span of one of the
  // composition at least StrayShare as intense is a few of its ion type's
  // peaks that noise or another ion met there, which the other, holding
  // that ion type's own elution, could not take in.
  static std::vector<AssembledFeature> WithoutStray(std::vector<AssembledFeature> found) {
    std::vector<AssembledFeature> kept;
    for (std::size_t i = 0; i < found.size(); ++i) {
      const Feature& feature = found[i].Found;
      const bool stray =
          feature.IsotopeScore < RecognisedScore &&
          std::any_of(found.begin(), found.end(), [&](const AssembledFeature& other) {
            return other.Found.FirstSpectrum <= feature.FirstSpectrum &&
                   other.Found.LastSpectrum >= feature.LastSpectrum &&
                   other.Found.Area >= StrayShare * feature.Area && &other != &found[i];
          });
      if (!stray) kept.push_back(std::move(found[i]));
    }
    return kept;
  }
  static constexpr double StrayShare = 10;

  // The composition's elutions grouped into features: two of different
  // ion types are one molecule's when each one's apex lies within the
  // other's span, or when one lies within the other (a weak ion's few
  // spectra, whose apex its noise decides). Each group holds at most one
  // elution of an ion type, in the run's order of ion types.
  static std::vector<std::vector<std::size_t>> MergedElutions(
      const std::vector<IonModel>& models, const std::vector<IonElution>& elutions) {
    std::vector<std::size_t> groupOf(elutions.size());
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t e = 0; e < elutions.size(); ++e) {
      groupOf[e] = groups.size();
      groups.push_back({e});
    }
    const auto within = [](const IonElution& a, const IonElution& b) {
      return a.Apex >= b.First && a.Apex <= b.Last;
    };
    const auto inside = [](const IonElution& a, const IonElution& b) {
      return a.First >= b.First && a.Last <= b.Last;
    };
    const auto sharesIon = [&](std::size_t ga, std::size_t gb) {
      return std::any_of(groups[ga].begin(), groups[ga].end(), [&](std::size_t x) {
        return std::any_of(groups[gb].begin(), groups[gb].end(),
                           [&](std::size_t y) { return elutions[x].Model == elutions[y].Model; });
      });
    };
    const auto merge = [&](std::size_t ga, std::size_t gb) {
      for (const std::size_t moved : groups[gb]) groupOf[moved] = ga;
      groups[ga].insert(groups[ga].end(), groups[gb].begin(), groups[gb].end());
      groups[gb].clear();
    };
    // The elutions that meet at their apexes first, then each one left
    // alone into the group of an elution it lies within: so that a weak
    // ion's pieces do not come between the strong ones.
    for (std::size_t a = 0; a < elutions.size(); ++a) {
      for (std::size_t b = a + 1; b < elutions.size(); ++b) {
        const std::size_t ga = groupOf[a];
        const std::size_t gb = groupOf[b];
        if (ga == gb || !within(elutions[a], elutions[b]) || !within(elutions[b], elutions[a]) ||
            sharesIon(ga, gb)) {
          continue;
        }
        merge(ga, gb);
      }
    }
    for (std::size_t a = 0; a < elutions.size(); ++a) {
      if (groups[groupOf[a]].size() != 1) continue;
      for (std::size_t b = 0; b < elutions.size(); ++b) {
        const std::size_t gb = groupOf[b];
        if (gb == groupOf[a] || !inside(elutions[a], elutions[b]) || sharesIon(gb, groupOf[a])) {
          continue;
        }
        merge(gb, groupOf[a]);
        break;
      }
    }
    std::vector<std::vector<std::size_t>> merged;
    for (std::vector<std::size_t>& group : groups) {
      if (group.empty()) continue;
      std::sort(group.begin(), group.end(), [&](std::size_t x, std::size_t y) {
        return models[elutions[x].Model].IonPosition < models[elutions[y].Model].IonPosition;
      });
      merged.push_back(std::move(group));
    }
    return merged;
  }

  const FeatureRequest& m_request;
  RunView m_view;
  SearchSettings m_settings;
  std::array<std::optional<ElementFormula>, MaxGroups> m_groupFormulas;
  EnvelopeCache m_envelopes;
};

// Ordered by apex, ties by composition as written, then by signal and
// rank.
void OrderFeatures(std::vector<Feature>& features, const FormState& form,
                   const SearchSettings& settings) {
  const std::vector<std::string> groupNames = CountedGroupNames(form, settings);
  std::vector<std::pair<std::string, std::size_t>> keys;
  for (std::size_t i = 0; i < features.size(); ++i) {
    Hit hit;
    hit.Counts = features[i].Counts;
    std::string name;
    AppendCompositionName(name, hit, groupNames);
    keys.emplace_back(std::move(name), i);
  }
  std::vector<std::size_t> order(features.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Feature& fa = features[a];
    const Feature& fb = features[b];
    const double apexA = fa.RtApex.value_or(0);
    const double apexB = fb.RtApex.value_or(0);
    if (apexA != apexB) return apexA < apexB;
    if (keys[a].first != keys[b].first) return keys[a].first < keys[b].first;
    if (fa.Signal != fb.Signal) return fa.Signal < fb.Signal;
    return fa.Rank < fb.Rank;
  });
  std::vector<Feature> ordered;
  ordered.reserve(features.size());
  for (const std::size_t i : order) ordered.push_back(std::move(features[i]));
  features = std::move(ordered);
}

void CheckFinite(const std::vector<Peak>& peaks, const SpectrumSource& source,
                 const SpectrumHeader& header) {
  for (const Peak& peak : peaks) {
    if (!std::isfinite(peak.Mz) || !std::isfinite(peak.Intensity)) {
      throw FileError(
          FileError::Kind::Layout, source.Name(),
          "spectrum " + header.NativeId + ": a peak's m/z or intensity is not a finite number");
    }
  }
}

}  // namespace

RunSpectra ReadRunSpectra(SpectrumSource& source, const SpectrumSelection& selection,
                          SearchProgress& progress) {
  RunSpectra run;
  bool anyPeak = false;
  for (const std::size_t position : ChosenPositions(selection, source.Count())) {
    const SpectrumHeader header = source.Header(position);
    if (header.MsLevel != selection.MsLevel) continue;
    progress.ShowCount({ProgressUnit::Spectra, position, source.Count()});
    std::vector<Peak> read = source.Peaks(position);
    CheckFinite(read, source, header);
    anyPeak = anyPeak || !read.empty();
    SortByMz(read);
    const std::vector<Peak> kept = KeptPeaks(std::move(read), selection);
    RunSpectrum spectrum;
    spectrum.Position = position;
    if (header.RetentionTime) spectrum.RetentionMinutes = *header.RetentionTime / 60;
    // Only peaks with an intensity hold a signal; held exactly, since a
    // whole run is held at once.
    const auto positive = static_cast<std::size_t>(std::count_if(
        kept.begin(), kept.end(), [](const Peak& peak) { return peak.Intensity > 0; }));
    spectrum.Peaks.reserve(positive);
    for (const Peak& peak : kept) {
      if (peak.Intensity > 0) spectrum.Peaks.push_back(peak);
    }
    run.Spectra.push_back(std::move(spectrum));
  }
  const std::string level = "MS level " + std::to_string(selection.MsLevel);
  if (run.Spectra.empty()) {
    throw FileError(FileError::Kind::Layout, source.Name(),
                    "it holds no spectrum of " + level +
                        (selection.Scans ? " at the positions --scans gives" : ""));
  }
  if (!anyPeak) {
    throw FileError(FileError::Kind::Layout, source.Name(),
                    "the spectra of " + level + " hold no peak");
  }
  return run;
}

std::optional<RunFeatures> FindFeatures(const FeatureRequest& request, const RunSpectra& run,
                                        SearchProgress& progress, const RunTuning& tuning) {
  RunFeatures result;
  if (run.Spectra.empty()) return result;
  FeatureFinder finder(request, run);
  const RunView& view = finder.View();
  const Tolerance& tolerance = request.Search.TargetTolerance;
  WorkerPool pool(tuning.Threads);
  const std::vector<MassTrace> traces = FindMassTraces(view, tolerance, pool);

  StopFlag stop;
  SearchProgress& jobProgress = pool.Concurrency() == 1 ? progress : stop;

  // Every trace's m/z searched as each isotope error, in passes of the
  // searcher's size.
  const TargetSearcher searcher(request.Search.Form, finder.Settings(), tolerance,
                                request.Search.Ions);
  std::vector<double> targets;
  targets.reserve(traces.size());
  for (const MassTrace& trace : traces) targets.push_back(trace.Mz);
  const std::size_t perJob = searcher.TargetsPerPass();
  const std::size_t searchJobs = (targets.size() + perJob - 1) / perJob;
  std::vector<std::vector<Seed>> seedsByJob(searchJobs);
  const bool searched = RunJobs(
      pool, searchJobs,
      [&](std::size_t job) {
        const std::size_t from = job * perJob;
        const std::size_t to = std::min(targets.size(), from + perJob);
        const std::vector<double> part(targets.begin() + static_cast<std::ptrdiff_t>(from),
                                       targets.begin() + static_cast<std::ptrdiff_t>(to));
        std::vector<Seed>& seeds = seedsByJob[job];
        for (int isotope = 0; isotope <= finder.IsotopeErrors(); ++isotope) {
          const bool complete = searcher.SearchAround(
              part, jobProgress,
              [&](std::size_t i, TargetResult& found) {
                if (found.Outcome != SearchOutcome::Completed &&
                    found.Outcome != SearchOutcome::StoppedAtCapacity) {
                  return;
                }
                for (int slot = 1; slot <= found.Hits.StoredCount(); ++slot) {
                  const Hit& hit = found.Hits.Slot(slot);
                  if (!IsListedHit(hit, *found.Settings)) continue;
                  seeds.push_back({hit.Counts, found.IonPosition, from + i});
                }
              },
              isotope);
          if (!complete) return false;
        }
        return true;
      },
      progress, stop,
      [&](std::size_t job) {
        progress.ShowCount(
            {ProgressUnit::Targets, std::min(targets.size(), (job + 1) * perJob), targets.size()});
      });
  if (!searched) return std::nullopt;

  std::vector<Seed> seeds;
  for (std::vector<Seed>& part : seedsByJob) {
    seeds.insert(seeds.end(), part.begin(), part.end());
    std::vector<Seed>().swap(part);
  }
  std::sort(seeds.begin(), seeds.end());
  seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());
  // The compositions, each a run of seeds.
  std::vector<std::pair<std::size_t, std::size_t>> compositions;
  for (std::size_t from = 0; from < seeds.size();) {
    std::size_t to = from + 1;
    while (to < seeds.size() && seeds[to].Counts == seeds[from].Counts) ++to;
    compositions.emplace_back(from, to);
    from = to;
  }

  // In blocks of compositions, each block's features kept in its order.
  constexpr std::size_t CompositionsPerJob = 8;
  const std::size_t compositionJobs =
      (compositions.size() + CompositionsPerJob - 1) / CompositionsPerJob;
  std::vector<std::vector<AssembledFeature>> foundByJob(compositionJobs);
  const bool assembled = RunJobs(
      pool, compositionJobs,
      [&](std::size_t job) {
        const std::size_t end = std::min(compositions.size(), (job + 1) * CompositionsPerJob);
        for (std::size_t c = job * CompositionsPerJob; c < end; ++c) {
          if (stop.Stop) return false;
          const auto [from, to] = compositions[c];
          std::vector<AssembledFeature> found =
              finder.CompositionFeatures(traces, std::span(seeds).subspan(from, to - from));
          for (AssembledFeature& feature : found) foundByJob[job].push_back(std::move(feature));
        }
        return true;
      },
      progress, stop, [](std::size_t) {});
  if (!assembled) return std::nullopt;
  std::vector<AssembledFeature> found;
  for (std::vector<AssembledFeature>& part : foundByJob) {
    for (AssembledFeature& feature : part) found.push_back(std::move(feature));
  }

  // Ranked once by score alone, since the run's error is not known yet
  // (and a run is often some ppm off, where a near-isobar, or the M+1 of a
  // molecule a dalton lighter, may lie nearer), then by score and the mass
  // error less the run's that the first ranking's signals agree on, or less
  // none without enough of them.
  SignalRanking ranking(view.PeakCount());
  ranking.Rank(found, std::nullopt, tolerance);
  ranking.Rank(found, ModalMassError(found, view.Count()).value_or(0), tolerance);
  result.MassError = EstimateMassError(found, view.Count());
  for (AssembledFeature& feature : found) {
    if (feature.Found.Rank > 0) result.Features.push_back(std::move(feature.Found));
  }
  std::vector<AssembledFeature>().swap(found);
  OrderFeatures(result.Features, request.Search.Form, finder.Settings());
  return result;
}

std::optional<Feature> MeasureFeature(const FeatureRequest& request, const RunSpectra& run,
                                      const Feature& wanted, std::optional<double> rtStart,
                                      std::optional<double> rtEnd) {
  if (run.Spectra.empty() || wanted.Ions.empty()) return std::nullopt;
  FeatureFinder finder(request, run);
  const RunView& view = finder.View();
  std::optional<std::size_t> first;
  std::size_t last = 0;
  for (std::size_t s = 0; s < view.Count(); ++s) {
    const std::optional<double> minutes = view.Minutes(s);
    if (view.HasTimes() && minutes) {
      if (rtStart && *minutes < *rtStart) continue;
      if (rtEnd && *minutes > *rtEnd) continue;
    }
    if (!first) first = s;
    last = s;
  }
  if (!first) return std::nullopt;
  std::vector<IonModel> models;
  std::vector<IonSignal> signals;
  for (const FeatureIon& ion : wanted.Ions) {
    std::optional<IonModel> model = finder.ModelAs(wanted.Formula, ion.IonPosition);
    if (!model) continue;
    IonSignal signal = ReadIonSignal(view, *model, request.Search.TargetTolerance, *first, last);
    models.push_back(std::move(*model));
    signals.push_back(std::move(signal));
  }
  if (models.empty()) return std::nullopt;
  std::vector<IonPart> parts;
  for (std::size_t i = 0; i < models.size(); ++i) {
    parts.push_back({&models[i], &signals[i], *first, last});
  }
  std::optional<AssembledFeature> measured = AssembleFeature(
      view, wanted.Counts, wanted.Formula, parts, {wanted.IsotopeError, wanted.IsotopeError});
  if (!measured) return std::nullopt;
  return std::move(measured->Found);
}

}  // namespace kestrin
