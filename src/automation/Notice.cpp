#include "automation/Notice.h"

#include "platform/FittedMessageBox.h"

#include <QPointer>

namespace {
QPointer<FittedMessageBox> g_box;
int g_count = 0;
}  // namespace

void ShowNotice(QWidget* owner, const QString& text, const QString& caption)
{
    ++g_count;
    if (!g_box) {
        g_box = new FittedMessageBox(QMessageBox::Information, caption, text, QMessageBox::Ok, owner);
        g_box->setTextFormat(Qt::PlainText);
        g_box->setModal(false);
        g_box->setAttribute(Qt::WA_DeleteOnClose);
    }
    // A box that says the same already is left alone: setting a text sizes the box anew,
    // which a flood of bad commands would pay for each one.
    if (g_box->windowTitle() != caption)
        g_box->setWindowTitle(caption);
    if (g_box->text() != text)
        g_box->ShowText(text);
    g_box->show();
}

QString NoticeText() { return g_box && g_box->isVisible() ? g_box->text() : QString(); }

int NoticeCount() { return g_count; }

void CloseNotice()
{
    if (g_box)
        g_box->close();
}
