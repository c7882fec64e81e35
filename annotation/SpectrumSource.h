// Spectra one at a time, from a spectra file or from any other source.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/Peak.h"

namespace kestrin {

// What identifies a spectrum, without its peaks.
struct SpectrumHeader {
  std::string NativeId;  // as the file gives it, for example "scan=3"
  int MsLevel = 0;       // 0 when the file gives none
  // When the spectrum was taken, in seconds from the run's start (its first
  // scan's start time); nothing when the file gives none.
  std::optional<double> RetentionTime = std::nullopt;

  bool operator==(const SpectrumHeader&) const = default;
};

// A spectrum's points as its source stores them, for drawing it.
struct SpectrumSignal {
  std::vector<Peak> Points;  // in the source's order
  bool Profile = false;      // profile data, before peak picking: drawn as a line
};

// The spectra of one file, read one at a time so that a large file is never
// held whole. Positions are 1-based, in the file's order.
class SpectrumSource {
 public:
  virtual ~SpectrumSource() = default;

  // The name errors give for the source: the file's path.
  virtual const std::string& Name() const = 0;
  // How many spectra the source holds, known before any is read.
  virtual std::size_t Count() const = 0;
  // The spectrum at `position` (1 to Count()) without its peaks.
  virtual SpectrumHeader Header(std::size_t position) = 0;
  // The peaks of the spectrum at `position` (1 to Count()), in the source's
  // order: centroided when the source declares the spectrum profile data,
  // as stored otherwise. Throws FileError naming the source and the
  // spectrum when its peaks cannot be read.
  virtual std::vector<Peak> Peaks(std::size_t position) = 0;
  // The points of the spectrum at `position` as stored: the profile data a
  // profile spectrum's Peaks are picked from, the peaks of any other.
  // Throws as Peaks does.
  virtual SpectrumSignal Signal(std::size_t position) { return {Peaks(position), false}; }
  // What the spectra read so far give that a user should know and that
  // stops none of them from being read (a retention time of a unit the
  // source does not know, left out), each once, in the order first met;
  // without the source's name.
  virtual std::vector<std::string> Warnings() const { return {}; }
};

}  // namespace kestrin
