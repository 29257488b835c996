// The colour picker of the threshold colours: window-modal, with alpha, in the viewer's buttons.
#pragma once

#include <QColorDialog>

class MyColorDialog : public QColorDialog {
    Q_OBJECT

public:
    explicit MyColorDialog(const QColor& initial, QWidget* parent = nullptr);
};
