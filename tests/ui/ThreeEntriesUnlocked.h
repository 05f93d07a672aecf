#pragma once

#include "ui/GuiFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTreeView>

#include <memory>

// The window unlocked on three entries (Beta, alpha, Gamma), active, with the
// focus in the list and an empty clipboard.
inline std::unique_ptr<GuiFixture> ThreeEntriesUnlocked(const QString &key)
{
    QApplication::clipboard()->clear();
    auto f = std::make_unique<GuiFixture>();
    f->writeStore({"Beta|ben|pw-b3ta|beta.example", "alpha|ann|pa|https://alpha.example/",
                   "Gamma|gil|pg|gamma.example"},
                  key);
    f->start();
    f->unlock(key);
    f->main().activateWindow();
    if (!QTest::qWaitForWindowActive(&f->main()))
        qWarning("the main window did not become active");
    f->mainChild<QTreeView>("PassList")->setFocus();
    return f;
}
