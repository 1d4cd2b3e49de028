// The command line: file arguments (a file may carry a tail after "*": "print", "prdlg",
// "newscandlg" or "page=N*action") and options of the form name=value, with or without a leading
// "/" or "-". Start-up builds the record, parses the process's arguments into it and reads the fields.
#pragma once
#include <optional>

#include <wx/string.h>

#include "runtime/dvkbuffer.h"
#include "runtime/dvktypes.h"

// The base record: what the shell asks the program to do with the first file argument.
class CCommandLineInfo {
 public:
  enum ShellCommand { FileNew = 0, FileOpen = 1, FileNothing = -1 };

  virtual ~CCommandLineInfo() = default;
  // Called once per argument in order: the text without its "/" or "-", whether it had that
  // prefix, and whether it is the last argument.
  virtual void ParseParam(const ichar* param, bool flag, bool last);
  virtual void ParseParam(const char* param, bool flag, bool last);

  ShellCommand m_nShellCommand = FileNew;
  wxString m_strFileName;  // the first file argument

 protected:
  void ParseLast(bool last);
};

class CUnekCommandLineInfo : public CCommandLineInfo {
 public:
  CUnekCommandLineInfo();
  ~CUnekCommandLineInfo() override;
  CUnekCommandLineInfo(const CUnekCommandLineInfo&) = delete;
  CUnekCommandLineInfo& operator=(const CUnekCommandLineInfo&) = delete;

  // Collects existing files, keeps the text of every file argument, then reads the options.
  void ParseParam(const ichar* param, bool flag, bool last) override;
  // Options only: files are collected by the 16-bit form.
  void ParseParam(const char* param, bool flag, bool last) override;

  // The collected file i (UTF-8, any "*" tail kept), or null.
  const char* GetFile(int i) const;
  // What start-up opens and splits the "*" tail from: the one collected file as it was given
  // when there is exactly one, else the file text. (The file text ends in a blank when options
  // follow the file, as they do for a new window's instance; a file name here is never trimmed.)
  wxString GetStartFileText() const;

  wxString m_strAction;
  wxString m_strFileText;  // every file argument, separated by blanks
  std::optional<float> m_fTop, m_fBottom, m_fLeft, m_fRight;  // 16.16 fixed point values
  int m_nPage = -1;
  int m_nLinkId = 0;
  int m_nNofPages = 0;
  int m_nWindowTop = 0, m_nWindowLeft = 0;
  int m_bWindowPos = 0;  // wtop or wleft was given
  int m_nHeight = 0, m_nWidth = 0;
  int m_nNumNewPages = 0;
  int m_nNewDoc = 0;
  int m_bEncrypt = 0;
  wxString m_strCommand, m_strView, m_strLook, m_strTopic, m_strTarget;
  int m_nFileCount = 0;
  DVKBuffer* m_pFiles = nullptr;  // owned UTF-8 paths, in argument order

 private:
  void ParseOption(const wxString& param);
};

// Parses the process's arguments (argv[0] is the program) into info: an argument beginning with
// "-", or with "/" when its name part holds no further "/" and it names no existing file, is a
// flag (the prefix is dropped); everything else is a file argument.
void ParseCommandLine(CCommandLineInfo& info, int argc, const char* const* argv);

// The integer at the start of text as _wtoi reads it: blanks skipped, an optional sign, digits up
// to the first other character; 0 without digits; clamped to the int range.
int WtoiText(const wxString& text);

// The view command of a "view" option: "Actual", "Fit", "Width", "TwoPages", "Visible",
// "CompareHoz", "CompareVert" (exact); 0 for any other name.
int ViewNameToCommand(const wxString& view);
// The start command of a "command" option: "FindReplace" or "FindRedact" (exact); -1 for others.
int CommandNameToCommand(const wxString& command);
// The application-look command of a "look" option (exact); -1 for others.
int LookNameToCommand(const wxString& look);

// Splits the file text at its first "*": the text before stays in fileText, the part after goes
// to tail; false (tail empty) when there is none.
bool SplitFileTail(wxString& fileText, wxString& tail);
// What a file tail asks for: "page=N*action" sets the start page N (and the command of a known
// action, compared lower-cased); "prdlg", "print" and "newscandlg" (case-sensitive prefixes) set the
// start command. The outputs are left as they are for a tail that asks nothing.
void ParseStartTail(const wxString& tail, int* startPage, int* startCommand);
