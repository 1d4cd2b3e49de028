#include "gui/annots/usernamedlg.h"

CUserNameDlg::CUserNameDlg(wxWindow* parent) : CDialog(parent, wxID_ANY, "User Name") {}
int CUserNameDlg::DoModal() { return IDCANCEL; }
void CUserNameDlg::OnNameChanged() {}
