// The spectrum window's settings: a box for each setting of a run that the
// window edits, made from the run's description.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <string_view>
#include <vector>

#include "annotation/AnnotationJob.h"

namespace kestrin {

class Platform;

class SettingsPanel : public QWidget {
  Q_OBJECT

 public:
  // The boxes at the window's defaults (10 ppm, isotope scores on), then at
  // the values `platform` remembers; every edit is remembered there, each
  // setting under its option's name.
  explicit SettingsPanel(Platform& platform, QWidget* parent = nullptr);

  // The job the panel stands for: the last one set, with the setting of
  // each box read from it. A box that does not hold its setting's value,
  // or holds one outside its limits, is the message naming the box.
  std::optional<AnnotationJob> Job(QString& problem) const;
  // Shows each setting of `job` in its box; the job's settings without a
  // box (the tables, the threads) are kept for Job.
  void SetJob(const AnnotationJob& job);
  // Shows the settings a command line gave (`given`, their values in
  // `job`) over those shown, as kestrin-report takes them: a tolerance
  // given replaces both tolerance boxes.
  void SetGiven(const AnnotationJob& job, const std::vector<const RunSetting*>& given);

  // The box of a setting, by its option's name; null for one without a box.
  QWidget* Box(std::string_view option) const;

 private:
  struct SettingBox {
    const RunSetting* Setting;
    QWidget* Widget;
  };
  QString Text(const SettingBox& box) const;
  void Show(const SettingBox& box, const AnnotationJob& job);
  void Remember() const;

  Platform& m_platform;
  std::vector<SettingBox> m_boxes;
  AnnotationJob m_job;
  bool m_showing = false;  // boxes being filled: not an edit to remember
};

}  // namespace kestrin
