#include "ui/Form1.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "annotation/WorkerPool.h"
#include "calculation/RunCalculation.h"
#include "core/Version.h"
#include "files/FileError.h"
#include "files/FormFile.h"
#include "ui/CharacterValidator.h"
#include "ui/ClassicFont.h"
#include "ui/DirectoryList.h"
#include "ui/Form2.h"
#include "ui/KestrinIcon.h"
#include "ui/SpectrumWindow.h"
#include "ui/StudyWindow.h"
#include "ui/TextBytes.h"
#include "ui/WindowArguments.h"
#include "ui/WindowHost.h"

namespace kestrin {
namespace {

const QString StartUpStatus = QStringLiteral("Enter or read data file...");
const QString StartUpHintText =
    QStringLiteral("You can edit the file groupmass.txt to automate mass entry");
const QString FormFileFilter = QStringLiteral("Data Files(*.dat)|*.dat");

// The help document, from the folder of the program's own file (set by the
// build: the same in the build folder and where Kestrin is installed).
QString HelpDocumentPath(const QString& programFolder) {
  return QDir::cleanPath(programFolder + u'/' + QStringLiteral(KESTRIN_HELP_FROM_PROGRAM));
}

}  // namespace

Form1::Form1(Platform& platform)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      m_platform(platform) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromUtf8(ProgramName));
  setWindowIcon(KestrinIcon());
  setFixedSize(ToPixels({0, 0, form1::ClientWidth, form1::ClientHeight}).size());
  // The window's own font is the bold one; only the status line keeps it.
  setFont(ClassicFont(true));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(192, 192, 192));
  setPalette(palette);
  setAutoFillBackground(true);

  CreateControls();
  SetFocusOrder();
  ShowState();
  m_controls.Command1->setFocus();
}

Form2* Form1::AboutBox() const { return m_aboutBox; }

Form1::~Form1() {
  // The spectrum and study windows read this window's form: they go first.
  delete m_spectrumWindow;
  delete m_studyWindow;
  if (m_aboutBox) {
    m_aboutBox->disconnect(this);
    delete m_aboutBox;
  }
}

void Form1::CreateControls() {
  Form1Controls& c = m_controls;
  const auto left = Qt::AlignLeft;
  const auto right = Qt::AlignRight;
  const auto centred = Qt::AlignHCenter;

  // Labels first, so that every box, button and list lies above them where
  // the layout lets them touch.
  c.Label8 = MakeLabel("Label8", QStringLiteral("Ion Name"), form1::Label8, left, false);
  c.Label9 = MakeLabel("Label9", QStringLiteral("Output file"), form1::Label9, right, false);
  c.Label1 = MakeLabel("Label1", QStringLiteral("Group"), form1::Label1, centred, true);
  c.Label2 = MakeLabel("Label2", QStringLiteral("Mass"), form1::Label2, centred, true);
  c.Label3 = MakeLabel("Label3", QStringLiteral("Maximum Number"), form1::Label3, centred, true);
  c.Label11 = MakeLabel("Label11", QStringLiteral("Minimum Number"), form1::Label11, centred, true);
  c.Label4 = MakeLabel("Label4", QStringLiteral("Charge"), form1::Label4, centred, false);
  c.Label5 =
      MakeLabel("Label5", QStringLiteral("Target  M/Z Range"), form1::Label5, centred, false);
  c.Label6 = MakeLabel("Label6", QStringLiteral("Hi"), form1::Label6, centred, false);
  c.Label7 = MakeLabel("Label7", QStringLiteral("Lo"), form1::Label7, centred, false);
  c.Label10 = MakeLabel("Label10", QString(), form1::Label10, left, true);
  c.Label10->setFont(font());

  c.Text7 =
      MakeBox(QStringLiteral("Text7"), m_state.IonDescription, form1::Text7, left, BoxKind::Text);
  c.Text8 =
      MakeBox(QStringLiteral("Text8"), m_state.OutputFile, form1::Text8, right, BoxKind::FileName);

  c.Drive1 = new QComboBox(this);
  c.Drive1->setObjectName(QStringLiteral("Drive1"));
  c.Drive1->setFont(ClassicFont(false));
  c.Drive1->setGeometry(ToPixels(form1::Drive1));
  c.Drive1->addItems(m_platform.Drives());
  m_selectedDrive = m_platform.CurrentDrive();
  c.Drive1->setCurrentIndex(c.Drive1->findText(m_selectedDrive));
  connect(c.Drive1, &QComboBox::currentIndexChanged, this, &Form1::ChangeDrive);

  c.Dir1 = new DirectoryList(this);
  c.Dir1->setObjectName(QStringLiteral("Dir1"));
  c.Dir1->setFont(ClassicFont(false));
  c.Dir1->setGeometry(ToPixels(form1::Dir1));
  m_enteredDirectory = m_platform.DriveDirectory(m_selectedDrive);
  c.Dir1->ShowPath(m_enteredDirectory);
  connect(c.Dir1, &DirectoryList::Changed, this, &Form1::ChangeFolder);

  for (int k = 0; k < MaxGroups; ++k) {
    GroupRow& row = m_state.Rows[k];
    const QString index = u'(' + QString::number(k) + u')';
    c.Text1[k] = MakeBox(QStringLiteral("Text1") + index, row.Name, form1::Text1(k), right,
                         BoxKind::GroupName);
    c.Text2[k] =
        MakeBox(QStringLiteral("Text2") + index, row.Mass, form1::Text2(k), right, BoxKind::Text);
    c.Text3[k] = MakeBox(QStringLiteral("Text3") + index, row.MaxCount, form1::Text3(k), right,
                         BoxKind::Text);
    c.Text9[k] = MakeBox(QStringLiteral("Text9") + index, row.MinCount, form1::Text9(k), left,
                         BoxKind::Text);
  }
  c.Text4 = MakeBox(QStringLiteral("Text4"), m_state.Charge, form1::Text4, right, BoxKind::Text);
  c.Text5 = MakeBox(QStringLiteral("Text5"), m_state.HighMass, form1::Text5, right, BoxKind::Text);
  c.Text6 = MakeBox(QStringLiteral("Text6"), m_state.LowMass, form1::Text6, right, BoxKind::Text);

  c.Command1 = MakeButton("Command1", QStringLiteral("Calculate"), form1::Command1);
  c.Command2 = MakeButton("Command2", QStringLiteral("Exit"), form1::Command2);
  c.Command3 = MakeButton("Command3", QStringLiteral("Clear Form"), form1::Command3);
  c.Command4 = MakeButton("Command4", QStringLiteral("Save Form"), form1::Command4);
  c.Command5 = MakeButton("Command5", QStringLiteral("Read Form"), form1::Command5);
  c.Command6 = MakeButton("Command6", QStringLiteral("About"), form1::Command6);
  c.Command7 = MakeButton("Command7", QStringLiteral("Help"), form1::Command7);
  c.Command8 = MakeButton("Command8", QStringLiteral("Spectrum..."), form1::Command8);
  connect(c.Command1, &QPushButton::clicked, this, &Form1::Calculate);
  connect(c.Command2, &QPushButton::clicked, this, &Form1::Exit);
  connect(c.Command3, &QPushButton::clicked, this, &Form1::ClearForm);
  connect(c.Command4, &QPushButton::clicked, this, &Form1::SaveForm);
  connect(c.Command5, &QPushButton::clicked, this, &Form1::ReadForm);
  connect(c.Command6, &QPushButton::clicked, this, &Form1::ShowAbout);
  connect(c.Command7, &QPushButton::clicked, this, &Form1::ShowHelp);
  connect(c.Command8, &QPushButton::clicked, this, [this] { ShowSpectrumWindow(); });

  // The classic layout has no room for another button: the windows beyond
  // the form are also in its context menu, where a right click on the
  // window, a label or a button finds them.
  setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* spectrum = new QAction(QStringLiteral("Spectrum..."), this);
  connect(spectrum, &QAction::triggered, this, [this] { ShowSpectrumWindow(); });
  auto* study = new QAction(QStringLiteral("Open study..."), this);
  study->setObjectName(QStringLiteral("OpenStudy"));
  connect(study, &QAction::triggered, this, [this] { ShowStudyWindow().OpenWithDialog(); });
  addActions({spectrum, study});
}

QLabel* Form1::MakeLabel(const char* name, const QString& caption, TwipRect place,
                         Qt::Alignment alignment, bool windowText) {
  auto* label = new QLabel(caption, this);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(ClassicFont(false));
  label->setGeometry(ToPixels(place));
  label->setAlignment(alignment | Qt::AlignTop);
  label->setWordWrap(true);
  if (!windowText) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::ButtonText));
    label->setPalette(palette);
  }
  return label;
}

QLineEdit* Form1::MakeBox(const QString& name, std::string& field, TwipRect place,
                          Qt::Alignment alignment, BoxKind kind) {
  auto* box = new QLineEdit(this);
  box->setObjectName(name);
  box->setFont(BoxFont());
  box->setGeometry(ToPixels(place));
  // The classic boxes' text stood almost against their frame.
  box->setTextMargins(-2, 0, -2, 0);
  box->setAlignment(alignment | Qt::AlignVCenter);
  // A character the box does not take is refused before it reaches the box;
  // the message comes once the key or paste event is over.
  auto* validator = new CharacterValidator(
      kind == BoxKind::FileName ? BoxCharacters::FileName : BoxCharacters::FormText, box);
  box->setValidator(validator);
  connect(
      box, &QLineEdit::inputRejected, this,
      [this, validator] {
        const QString refusal = validator->TakeRefusalMessage();
        if (!refusal.isEmpty()) ShowMessage(refusal);
      },
      Qt::QueuedConnection);
  // Every change the user makes is the field's new value at once; a name
  // change then fills in the masses. Assignments by the program reach the
  // boxes through ShowState, with these signals blocked.
  connect(box, &QLineEdit::textChanged, this, [this, &field, kind](const QString& text) {
    field = Latin1Bytes(text);
    if (kind == BoxKind::GroupName) FillInMasses();
  });
  m_bindings.push_back({box, &field});
  return box;
}

QPushButton* Form1::MakeButton(const char* name, const QString& caption, TwipRect place) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(QString::fromLatin1(name));
  button->setFont(ClassicFont(false));
  button->setGeometry(ToPixels(place));
  // A focused button of a plain window takes Enter only with autoDefault;
  // with it, Enter and the space bar both press the focused button.
  button->setAutoDefault(true);
  return button;
}

void Form1::SetFocusOrder() {
  const Form1Controls& c = m_controls;
  std::vector<QWidget*> order = {c.Command1, c.Command2};
  for (int k = 0; k < MaxGroups; ++k) {
    order.insert(order.end(), {c.Text1[k], c.Text2[k], c.Text3[k]});
  }
  order.insert(order.end(), {c.Command3, c.Text4, c.Text5, c.Text6, c.Text7, c.Text8, c.Drive1,
                             c.Dir1, c.Command4, c.Command5, c.Command6, c.Command7, c.Command8});
  order.insert(order.end(), c.Text9.begin(), c.Text9.end());
  for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void Form1::ShowState() {
  for (const Binding& binding : m_bindings) {
    const QString text = Latin1Text(*binding.Field);
    if (binding.Box->text() == text) continue;
    const QSignalBlocker blocker(binding.Box);
    binding.Box->setText(text);
  }
}

void Form1::ShowMessage(const QString& text) { m_platform.ShowMessage(this, text); }

void Form1::Load(StartUpHint hint) {
  m_controls.Label10->setText(StartUpStatus);
  m_platform.SetCurrentDrive(m_platform.ProgramFolder());
  // The tables' paths are kept absolute, for a command line that works
  // from any folder; the folder list changes the current one.
  m_tablePath = FileNameBytes(QDir::current().absoluteFilePath(FileNameText(m_tablePath)));
  try {
    m_table = LoadGroupMassTable(m_tablePath);
  } catch (const FileError&) {
    // Without the table, masses are typed by hand; the hint below tells
    // the user about the file.
    m_table = {};
  }
  // The spectrum window's formulas, read once as the masses are; without
  // the file (or with one that cannot be read, which kestrin-report names)
  // no composition has a formula or an isotope score.
  try {
    m_formulas = LoadGroupFormulaTable(GroupFormulaFileName);
    m_formulasPath = FileNameBytes(QDir::current().absoluteFilePath(GroupFormulaFileName));
  } catch (const FileError&) {
    m_formulas = {};
    m_formulasPath.clear();
  }
  show();
  // Otherwise Start puts it in the spectrum window once its file is open.
  if (hint == StartUpHint::MessageBox) ShowMessage(StartUpHintText);
}

void Form1::Start(const WindowArguments& arguments) {
  if (!arguments.Job.GroupMassTablePath.empty()) {
    UseGroupMassTable(FileNameText(arguments.Job.GroupMassTablePath));
  }
  Load(arguments.SpectrumPath ? StartUpHint::SpectrumWindowStatus : StartUpHint::MessageBox);
  if (arguments.FormPath) ReadFormFile(*arguments.FormPath);
  if (arguments.SpectrumPath) {
    SpectrumWindow& window = ShowSpectrumWindow();
    window.ApplyArguments(arguments);
    window.AddToStatus(StartUpHintText);
  }
  if (arguments.StudyPath) ShowStudyWindow().ApplyArguments(arguments);
}

void Form1::UseGroupMassTable(const QString& path) {
  m_tablePath = FileNameBytes(path);
  try {
    m_table = LoadGroupMassTable(m_tablePath);
  } catch (const FileError& error) {
    ShowMessage(FileErrorText(error));
  }
}

SpectrumWindow* Form1::OpenSpectrumWindow() const { return m_spectrumWindow; }

SpectrumWindow& Form1::ShowSpectrumWindow() {
  if (m_spectrumWindow == nullptr) {
    SpectrumWindowContext context;
    context.System = &m_platform;
    // Annotate takes the form as it stands then, as Calculate does.
    context.Form = [this] { return m_state; };
    context.FormPath = [this] { return m_formPath; };
    context.FormSaved = [this](const QString& path) { m_formPath = path; };
    context.Formulas = m_formulas;
    context.FormulaTablePath = m_formulasPath;
    context.GroupMassTablePath = m_table.Entries.empty() ? std::string() : m_tablePath;
    m_spectrumWindow = new SpectrumWindow(std::move(context));
    m_spectrumWindow->setAttribute(Qt::WA_DeleteOnClose);
  }
  m_spectrumWindow->show();
  m_spectrumWindow->raise();
  m_spectrumWindow->activateWindow();
  return *m_spectrumWindow;
}

StudyWindow* Form1::OpenStudyWindow() const { return m_studyWindow; }

StudyWindow& Form1::ShowStudyWindow() {
  if (m_studyWindow == nullptr) {
    StudyWindowContext context;
    context.System = &m_platform;
    // A study takes the form as it stands when it starts, as Calculate does.
    context.Form = [this] { return m_state; };
    context.Formulas = m_formulas;
    context.FormulaTablePath = m_formulasPath;
    m_studyWindow = new StudyWindow(std::move(context));
    m_studyWindow->setAttribute(Qt::WA_DeleteOnClose);
  }
  m_studyWindow->show();
  m_studyWindow->raise();
  m_studyWindow->activateWindow();
  return *m_studyWindow;
}

void Form1::closeEvent(QCloseEvent* event) {
  event->accept();
  m_platform.EndProgram();
}

void Form1::Calculate() {
  const FormState snapshot = m_state;
  WindowHost host(*this, *m_controls.Label10, *m_controls.Drive1, m_platform);
  RunCalculation(snapshot, host, RunTuning{WorkerPool::HardwareThreads()});
}

void Form1::Exit() { m_platform.EndProgram(); }

void Form1::ClearForm() {
  for (GroupRow& row : m_state.Rows) {
    row.Name.clear();
    FillInMasses();
    row.Mass.clear();
    row.MaxCount.clear();
  }
  m_state.IonDescription.clear();
  ShowState();
}

void Form1::SaveForm() {
  m_commonDialog1.Filter = FormFileFilter;
  m_commonDialog1.FilterIndex = 1;
  const std::optional<QString> path = m_platform.AskSaveFileName(this, m_commonDialog1);
  if (!path) return;
  m_commonDialog1.FileName = *path;
  try {
    // The form file's SaveForm, which this command's name hides.
    kestrin::SaveForm(FileNameBytes(*path), m_state);
    m_formPath = *path;
  } catch (const FileError& error) {
    ShowMessage(FileErrorText(error));
  }
}

void Form1::ReadForm() {
  m_commonDialog1.Filter = FormFileFilter;
  m_commonDialog1.FilterIndex = 1;
  const std::optional<QString> path = m_platform.AskOpenFileName(this, m_commonDialog1);
  if (!path) return;
  m_commonDialog1.FileName = *path;
  ReadFormFile(*path);
}

void Form1::ReadFormFile(const QString& path) {
  FormReadResult read;
  try {
    read = kestrin::ReadForm(FileNameBytes(path), m_state, [this](int) { FillInMasses(); });
  } catch (const FileError& error) {
    // The form file's ReadForm has put the form back as it was; the boxes
    // follow.
    ShowState();
    ShowMessage(FileErrorText(error));
    return;
  }
  m_formPath = path;
  ShowState();
  m_controls.Label10->clear();
  if (read.RowsIgnored) {
    ShowMessage(path +
                QStringLiteral(
                    ": the file holds more than eight rows; only the first eight rows were read."));
  }
}

void Form1::ShowAbout() {
  auto* box = new Form2(PlatformName());
  m_aboutBox = box;
  // However the box goes, by "OK Already", its close control or being
  // destroyed, the main window takes input again.
  connect(box, &Form2::Unloaded, this, [this] { setEnabled(true); });
  connect(box, &QObject::destroyed, this, [this] { setEnabled(true); });
  box->show();
  setEnabled(false);
}

void Form1::ShowHelp() {
  const HelpViewerProgram viewer = HelpViewer();
  if (!m_platform.StartDetached(viewer.Program, {HelpDocumentPath(m_platform.ProgramFolder())})) {
    ShowMessage(QStringLiteral("The ") + viewer.Program +
                QStringLiteral(" file reader is not installed.  It can be obtained from ") +
                viewer.MakerAddress);
  }
}

void Form1::FillInMasses() {
  ApplyGroupMasses(m_table, m_state);
  ShowState();
}

void Form1::ChangeDrive() {
  QComboBox& drives = *m_controls.Drive1;
  const QString drive = drives.currentText();
  QString directory;
  try {
    directory = m_platform.DriveDirectory(drive);
  } catch (const FileError& error) {
    ShowMessage(FileErrorText(error));
    const QSignalBlocker blocker(drives);
    drives.setCurrentIndex(drives.findText(m_selectedDrive));
    return;
  }
  // Setting the path raises Dir1's Change, which runs before the drive
  // becomes current.
  m_controls.Dir1->SetPath(directory);
  m_platform.SetCurrentDrive(drive);
  m_selectedDrive = drive;
}

void Form1::ChangeFolder(const QString& path) {
  try {
    m_platform.SetDirectoryOfItsDrive(path);
  } catch (const FileError& error) {
    ShowMessage(FileErrorText(error));
    m_controls.Dir1->ShowPath(m_enteredDirectory);
    return;
  }
  m_enteredDirectory = path;
}

}  // namespace kestrin
