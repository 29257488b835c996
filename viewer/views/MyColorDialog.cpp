/*
 * Sets up the threshold colours' picker: window-modal, so only its parent window is blocked, with
 * an alpha channel, and styled with flat dark buttons.
 */
#include "views/MyColorDialog.h"

MyColorDialog::MyColorDialog(const QColor& initial, QWidget* parent) : QColorDialog(initial, parent) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("调色板"));
    setOption(QColorDialog::ShowAlphaChannel, true);
    setStyleSheet(QStringLiteral(
        "QPushButton{ border:none;color:rgb(190,190,190);font-size:15px;min-height:25px;min-width:60px;"
        "background-color:rgb(60,60,60);}QPushButton:hover {background-color:rgb(82,82,85);}"
        "QPushButton:pressed {background-color:rgb(247, 105, 0);}"));
}
