#include "ui/SettingsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>
#include <climits>
#include <cmath>
#include <memory>

#include "ui/Platform.h"
#include "ui/SpectrumRun.h"
#include "ui/TextBytes.h"

namespace kestrin {
namespace {

// The group the settings are remembered in.
const QString Group = QStringLiteral("SpectrumWindow");

QString Latin1(std::string_view text) { return Latin1Text(std::string(text)); }

// What a new window starts with: the tolerance most runs use, and scores.
AnnotationJob WindowDefaults() {
  AnnotationJob job;
  job.Ppm = 10;
  job.Isotopes = IsotopeScoring::On;
  return job;
}

int SpinLimit(double limit) {
  return std::isfinite(limit) ? static_cast<int>(limit) : (limit > 0 ? INT_MAX : INT_MIN);
}

}  // namespace

SettingsPanel::SettingsPanel(Platform& platform, QWidget* parent)
    : QWidget(parent), m_platform(platform), m_job(WindowDefaults()) {
  setObjectName(QStringLiteral("Settings"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  const auto remember = [this] {
    if (!m_showing) Remember();
  };
  for (const RunSetting& setting : RunSettings()) {
    if ((setting.Places & InPanel) == 0) continue;
    const QString label = Latin1(setting.Label) + QLatin1Char(':');
    QWidget* widget = nullptr;
    switch (setting.Kind) {
      case SettingKind::Switch: {
        // A check box is its own label, the whole of which it takes clicks on.
        auto* box = new QCheckBox(Latin1(setting.Label));
        connect(box, &QCheckBox::toggled, this, remember);
        widget = box;
        break;
      }
      case SettingKind::WholeNumber:
        if (setting.Unset.empty()) {
          auto* box = new QSpinBox;
          box->setRange(SpinLimit(setting.Least), SpinLimit(setting.Most));
          connect(box, &QSpinBox::valueChanged, this, remember);
          widget = box;
          break;
        }
        [[fallthrough]];
      case SettingKind::Number:
      case SettingKind::File:
        if (setting.Choices.empty()) {
          auto* box = new QLineEdit;
          box->setPlaceholderText(Latin1(setting.Unset));
          connect(box, &QLineEdit::textChanged, this, remember);
          widget = box;
          break;
        }
        [[fallthrough]];
      case SettingKind::Text: {
        auto* box = new QComboBox;
        box->setEditable(true);
        // Many lists begin with another ("[M-H]-" and "[M-H]-,[M-2H]2-"):
        // an inline completion would run a list the user did not type.
        box->setCompleter(nullptr);
        for (const char* choice : setting.Choices) box->addItem(QString::fromLatin1(choice));
        box->setInsertPolicy(QComboBox::NoInsert);
        box->lineEdit()->setPlaceholderText(Latin1(setting.Unset));
        connect(box, &QComboBox::editTextChanged, this, remember);
        widget = box;
        break;
      }
      case SettingKind::Lines: {
        auto* box = new QPlainTextEdit;
        box->setPlaceholderText(Latin1(setting.Unset) +
                                QStringLiteral("\n(Shift+Enter starts the next line)"));
        box->setTabChangesFocus(true);
        connect(box, &QPlainTextEdit::textChanged, this, remember);
        auto* above = new QLabel(label);
        above->setBuddy(box);
        layout->addWidget(above);
        layout->addWidget(box, 1);
        widget = box;
        break;
      }
    }
    // The option's name, which the tests and the remembered settings use.
    widget->setObjectName(Latin1(setting.Option));
    widget->setToolTip(Latin1(setting.Help));
    if (setting.Kind == SettingKind::Switch) {
      form->addRow(widget);
    } else if (setting.Kind != SettingKind::Lines) {
      form->addRow(label, widget);
    }
    m_boxes.push_back({&setting, widget});
  }
  // A box that only matters with a switch is usable only with it on.
  for (const SettingBox& box : m_boxes) {
    if (box.Setting->Needs.empty()) continue;
    if (auto* on = qobject_cast<QCheckBox*>(Box(box.Setting->Needs))) {
      connect(on, &QCheckBox::toggled, box.Widget, &QWidget::setEnabled);
    }
  }

  AnnotationJob job = WindowDefaults();
  const std::unique_ptr<QSettings> remembered = m_platform.RememberedSettings();
  remembered->beginGroup(Group);
  for (const SettingBox& box : m_boxes) {
    const QString key = Latin1(box.Setting->Option);
    if (!remembered->contains(key)) continue;
    // A remembered value that no longer reads keeps the default.
    AnnotationJob read = job;
    if (!box.Setting->Read(read, Latin1Bytes(remembered->value(key).toString())) &&
        !CheckSetting(*box.Setting, read)) {
      job = read;
    }
  }
  SetJob(job);
}

QWidget* SettingsPanel::Box(std::string_view option) const {
  for (const SettingBox& box : m_boxes) {
    if (box.Setting->Option == option) return box.Widget;
  }
  return nullptr;
}

QString SettingsPanel::Text(const SettingBox& box) const {
  QWidget* widget = box.Widget;
  if (auto* check = qobject_cast<QCheckBox*>(widget)) {
    return check->isChecked() ? QStringLiteral("1") : QString();
  }
  if (auto* spin = qobject_cast<QSpinBox*>(widget)) return QString::number(spin->value());
  if (auto* line = qobject_cast<QLineEdit*>(widget)) return line->text();
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
  return qobject_cast<QPlainTextEdit*>(widget)->toPlainText();
}

void SettingsPanel::Show(const SettingBox& box, const AnnotationJob& job) {
  const QString text = Latin1Text(box.Setting->Text(job));
  QWidget* widget = box.Widget;
  if (auto* check = qobject_cast<QCheckBox*>(widget)) {
    check->setChecked(!text.isEmpty());
  } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
    // An unset whole number is its default, which Text leaves out.
    AnnotationJob unset;
    (void)box.Setting->Read(unset, {});
    spin->setValue(text.isEmpty() ? static_cast<int>(*box.Setting->Number(unset)) : text.toInt());
  } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    line->setText(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    combo->setEditText(text);
  } else {
    qobject_cast<QPlainTextEdit*>(widget)->setPlainText(text);
  }
}

void SettingsPanel::SetJob(const AnnotationJob& job) {
  m_job = job;
  m_showing = true;
  for (const SettingBox& box : m_boxes) Show(box, job);
  for (const SettingBox& box : m_boxes) {
    if (auto* on = qobject_cast<QCheckBox*>(Box(box.Setting->Needs))) {
      box.Widget->setEnabled(on->isChecked());
    }
  }
  m_showing = false;
  Remember();
}

void SettingsPanel::SetGiven(const AnnotationJob& job,
                             const std::vector<const RunSetting*>& given) {
  QString problem;
  AnnotationJob shown = Job(problem).value_or(AnnotationJob{});
  for (const RunSetting* setting : given) {
    if (setting->Option == "ppm" || setting->Option == "da") {
      shown.Ppm = job.Ppm;
      shown.Da = job.Da;
    } else {
      (void)setting->Read(shown, setting->Text(job));
    }
  }
  SetJob(shown);
}

std::optional<AnnotationJob> SettingsPanel::Job(QString& problem) const {
  AnnotationJob job = m_job;
  for (const SettingBox& box : m_boxes) {
    const RunSetting& setting = *box.Setting;
    QString text = Text(box);
    if (setting.Kind == SettingKind::Lines) {
      // One rule a line; blank lines and lines of "#" are skipped, as in a
      // file of rules.
      QStringList lines;
      for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#'))) lines << trimmed;
      }
      text = lines.join(QLatin1Char('\n'));
    }
    std::optional<std::string> cause = setting.Read(job, Latin1Bytes(text));
    if (!cause) {
      if (auto outside = CheckSetting(setting, job)) cause = std::move(outside->Cause);
    }
    if (cause) {
      problem = PanelBoxName(setting) + Latin1Text(*cause) + QLatin1Char('.');
      return std::nullopt;
    }
  }
  return job;
}

void SettingsPanel::Remember() const {
  const std::unique_ptr<QSettings> remembered = m_platform.RememberedSettings();
  remembered->beginGroup(Group);
  for (const SettingBox& box : m_boxes) {
    remembered->setValue(Latin1(box.Setting->Option), Text(box));
  }
}

}  // namespace kestrin
