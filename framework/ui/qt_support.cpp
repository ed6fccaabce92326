/*
 * Converts text and paths between the framework's strings and Qt's, runs dialogs modally and turns
 * exceptions into message boxes. Program text passes through UTF-8, while paths go through QFile's
 * file name encoding. Window messages enter through AfxCallWndProc, whose catch block calls
 * AfxReportCurrentException while the exception is still active.
 */
#include "framework/ui/qt_support.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QPointer>

#include <exception>
#include <new>

#include "framework/core/exceptions.h"
#include "framework/core/message_box.h"
#include "framework/core/text_codec.h"
#include "framework/ui/resources.h"
#include "framework/ui/win_app.h"
#include "framework/ui/wnd.h"

QString ToQString(const CString& strText) { return QString::fromStdString(TextToUtf8(strText.View())); }

CString FromQString(const QString& text) { return TextFromUtf8(text.toStdString()); }

QString PathToQString(const CString& strPath) { return QFile::decodeName(QByteArray(strPath.GetString(), static_cast<qsizetype>(strPath.GetLength()))); }

CString PathFromQString(const QString& path) {
  QByteArray bytes = QFile::encodeName(path);
  return CString(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

int AfxRunModalDialog(QDialog* pDialog) {
  // Handlers run while the dialog is open may delete it; the guard then becomes null, which ends
  // the loop below and gives Rejected as the result.
  QPointer<QDialog> pGuard(pDialog);
  pDialog->setWindowModality(Qt::ApplicationModal);
  pDialog->show();
  if (AfxHasDisplay()) {
    QEventLoop loop;
    QObject::connect(pDialog, &QDialog::finished, &loop, &QEventLoop::quit);
    // A dialog closed during show() has already emitted finished, so a loop started now would miss
    // its quit signal.
    if (pDialog->isVisible())
      loop.exec(QEventLoop::DialogExec);
  } else {
    // Nobody can answer: handle what is queued until nothing is left.
    QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance();
    while (pGuard && pGuard->isVisible()) {
      QCoreApplication::sendPostedEvents();
      // Without WaitForMoreEvents this returns at once, false when it handled nothing; the guard
      // is tested again because events may have closed or deleted the dialog.
      if (!pDispatcher->processEvents(QEventLoop::AllEvents) && pGuard && pGuard->isVisible()) {
        // A second quiet pass confirms the queue is dry, not just between events.
        QCoreApplication::sendPostedEvents();
        if (!pDispatcher->processEvents(QEventLoop::AllEvents) && pGuard && pGuard->isVisible())
          pGuard->reject();
      }
    }
  }
  return pGuard ? pGuard->result() : QDialog::Rejected;
}

void AfxReportCurrentException() {
  try {
    // Rethrows the active exception to sort it by type; with none active, this calls
    // std::terminate.
    throw;
  } catch (const CFileException& e) {
    AfxMessageBox(e.GetErrorMessage(), MB_ICONERROR);
  } catch (const CMemoryException&) {
    CString strText;
    AfxLoadString(IDP_FAILED_MEMORY_ALLOC, strText);
    AfxMessageBox(strText, MB_ICONERROR);
  } catch (const std::bad_alloc&) {
    CString strText;
    AfxLoadString(IDP_FAILED_MEMORY_ALLOC, strText);
    AfxMessageBox(strText, MB_ICONERROR);
  } catch (const CException& e) {
    AfxMessageBox(e.GetErrorMessage(), MB_ICONERROR);
  } catch (const std::exception& e) {
    AfxMessageBox(TextFromSystem(e.what()), MB_ICONERROR);
  }
}

void AfxCallWndProc(CWnd* pWnd, unsigned int message, std::uintptr_t wParam, std::intptr_t lParam) {
  try {
    pWnd->WindowProc(message, wParam, lParam);
  } catch (...) {
    AfxReportCurrentException();
  }
}
