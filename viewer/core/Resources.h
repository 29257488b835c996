// The viewer's compiled-in resources (icons, style sheet, translation) live in a static library;
// a program or test calls this once before using them.
#pragma once

void initKor910Resources();
