// The file dialogs on Qt: Qt's own Open and Save As dialogs, the same with a
// display and without one.
#include <QFileDialog>

#include <memory>

#include "framework/ui/qt/platform.h"
#include "framework/ui/qt/qt_support.h"
#include "framework/ui/qt/qt_window_system.h"
#include "framework/ui/qt/window_widgets.h"
#include "framework/ui/resources.h"

BOOL CQtWindowSystem::PromptFileName(CString& strFileName, UINT nIDSTitle, BOOL bOpenFileDialog,
                                     const std::vector<CFileFilter>& filters) {
  QStringList nameFilters;
  for (const CFileFilter& filter : filters)
    nameFilters << ToQString(filter.m_strName) + QStringLiteral(" (") + ToQString(filter.m_strPattern) + QStringLiteral(")");
  // The all-files filter: on this system every name matches "*".
  nameFilters << Utf8ToQString(AfxLoadStringUtf8(IDS_ALLFILTER)) + QStringLiteral(" (*)");

  CWnd* pMainWnd = AfxGetMainWnd();
  QWidget* pParent = pMainWnd && pMainWnd->IsWindowVisible() ? WidgetOf(*pMainWnd) : nullptr;
  auto pDialog = std::make_unique<QFileDialog>(pParent, Utf8ToQString(AfxLoadStringUtf8(nIDSTitle)));
  // Owned here: closing it must not delete it.
  pDialog->setAttribute(Qt::WA_DeleteOnClose, false);
  // The same dialog with a display and without one, where it is driven by scripts.
  pDialog->setOption(QFileDialog::DontUseNativeDialog);
  // Without a display nobody could answer the question whether to replace a file.
  pDialog->setOption(QFileDialog::DontConfirmOverwrite, !AfxQtHasDisplay());
  pDialog->setNameFilters(nameFilters);
  pDialog->setAcceptMode(bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  pDialog->setFileMode(bOpenFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!strFileName.IsEmpty())
    pDialog->selectFile(PathToQString(strFileName));

  BOOL bChosen = AfxRunModalDialog(pDialog.get()) == QDialog::Accepted && !pDialog->selectedFiles().isEmpty();
  if (bChosen)
    strFileName = PathFromQString(pDialog->selectedFiles().front());
  return bChosen;
}
