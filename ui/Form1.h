// The main window: the form, the status line, the report folder, the
// seven commands and the spectrum window's button.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "core/FormState.h"
#include "files/GroupFormulaTable.h"
#include "files/GroupMassTable.h"
#include "ui/Layout.h"
#include "ui/Platform.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrin {

class DirectoryList;
struct WindowArguments;
class Form2;
class SpectrumWindow;
class StudyWindow;

// The controls of the main window, under their own names.
struct Form1Controls {
  std::array<QLineEdit*, MaxGroups> Text1{};  // the rows' names
  std::array<QLineEdit*, MaxGroups> Text2{};  // masses
  std::array<QLineEdit*, MaxGroups> Text3{};  // maximum counts
  std::array<QLineEdit*, MaxGroups> Text9{};  // minimum counts
  QLineEdit* Text4 = nullptr;                 // charge
  QLineEdit* Text5 = nullptr;                 // high end of the range
  QLineEdit* Text6 = nullptr;                 // low end of the range
  QLineEdit* Text7 = nullptr;                 // ion description
  QLineEdit* Text8 = nullptr;                 // output file
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label10 = nullptr;  // the status line
  QLabel* Label11 = nullptr;
  QPushButton* Command1 = nullptr;  // Calculate
  QPushButton* Command2 = nullptr;  // Exit
  QPushButton* Command3 = nullptr;  // Clear Form
  QPushButton* Command4 = nullptr;  // Save Form
  QPushButton* Command5 = nullptr;  // Read Form
  QPushButton* Command6 = nullptr;  // About
  QPushButton* Command7 = nullptr;  // Help
  QPushButton* Command8 = nullptr;  // Spectrum...
  QComboBox* Drive1 = nullptr;
  DirectoryList* Dir1 = nullptr;
};

class Form1 : public QWidget {
  Q_OBJECT

 public:
  // The window with its start-up texts; `platform` must outlive it.
  explicit Form1(Platform& platform);
  ~Form1() override;

  // Where the start-up hint about groupmass.txt goes.
  enum class StartUpHint {
    MessageBox,            // a message box over the window
    SpectrumWindowStatus,  // left to Start, for the spectrum window's status line
  };

  // Start-up: the status text, the drive of the program's own file made
  // current, "groupmass.txt" loaded from the current directory (a missing or
  // unreadable file gives an empty table), the window shown, and the hint.
  void Load(StartUpHint hint = StartUpHint::MessageBox);
  // Start-up as the command line asks: its group-mass table, Load, its
  // form read, and with a spectrum the spectrum window open at once with
  // the options, the hint in its status line rather than a box that would
  // hold it up; with a sample sheet the study window, its study running
  // with the options.
  void Start(const WindowArguments& arguments);

  const FormState& State() const { return m_state; }

  // Reads a form file as Read Form reads the one the user picks; a file
  // that cannot be read is a message and the form stays as it was.
  void ReadFormFile(const QString& path);
  // Uses this group-mass table rather than groupmass.txt, from now on.
  void UseGroupMassTable(const QString& path);
  // The spectrum window, opened (or raised) as the Spectrum... button does.
  SpectrumWindow& ShowSpectrumWindow();
  // The spectrum window when it is open, or null.
  SpectrumWindow* OpenSpectrumWindow() const;
  // The study window, opened (or raised) as the menu's "Open study..."
  // opens it before it asks for a sheet.
  StudyWindow& ShowStudyWindow();
  StudyWindow* OpenStudyWindow() const;
  const Form1Controls& Controls() const { return m_controls; }
  // The open About box, or null.
  Form2* AboutBox() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // A text box and the field of the form it holds.
  struct Binding {
    QLineEdit* Box;
    std::string* Field;
  };

  void CreateControls();
  QLabel* MakeLabel(const char* name, const QString& caption, TwipRect place,
                    Qt::Alignment alignment, bool windowText);
  // What a box holds, where boxes differ.
  enum class BoxKind {
    Text,       // a form text
    GroupName,  // a form text whose every change fills in the masses
    FileName,   // the report's file name
  };
  QLineEdit* MakeBox(const QString& name, std::string& field, TwipRect place,
                     Qt::Alignment alignment, BoxKind kind);
  QPushButton* MakeButton(const char* name, const QString& caption, TwipRect place);
  void SetFocusOrder();
  void ShowState();
  void ShowMessage(const QString& text);

  // The commands and reactions, each wired to its control in CreateControls.
  void Calculate();
  void Exit();
  void ClearForm();
  void SaveForm();
  void ReadForm();
  void ShowAbout();
  void ShowHelp();
  // The reaction to a change of any group name: the table's masses for all
  // eight rows.
  void FillInMasses();
  void ChangeDrive();
  void ChangeFolder(const QString& path);

  Platform& m_platform;
  FormState m_state;
  GroupMassTable m_table;
  std::string m_tablePath = GroupMassFileName;  // the table's file, for the command line
  GroupFormulaTable m_formulas;                 // read at start-up, for the spectrum window
  std::string m_formulasPath;                   // empty when there is none
  QString m_formPath;  // the form file last read or saved, for the command line
  FileDialogRequest m_commonDialog1;
  Form1Controls m_controls;
  std::vector<Binding> m_bindings;
  QString m_selectedDrive;     // the drive Drive1 shows
  QString m_enteredDirectory;  // the folder Dir1 last made current
  QPointer<Form2> m_aboutBox;
  QPointer<SpectrumWindow> m_spectrumWindow;
  QPointer<StudyWindow> m_studyWindow;
};

}  // namespace kestrin
