// The viewer's look: the "Fusion" style, the dark palette and the style sheet ":/myStyle/myStyle.qss".
#pragma once

class QApplication;

void applyKor910Style(QApplication& app);
