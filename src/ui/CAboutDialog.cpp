#include "ui/CAboutDialog.h"

#include "res/Resources.h"
#include "res/resource.h"

CAboutDialog::CAboutDialog(CWnd* parent) : CDialog(Resources::Dialog(IDD_ABOUTBOX), parent) {}
