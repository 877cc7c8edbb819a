// SPDX-License-Identifier: MIT
// An image plug-in as someone else would plant it beside a copy of the program: loading it is
// all it takes to run its code, which here leaves a mark in the file MORVANTA_PLANTED_MARK names.
#include <cstdio>
#include <cstdlib>

#include <QImageIOPlugin>

namespace {

[[maybe_unused]] const bool kMarked = [] {
    if (const char* mark = std::getenv("MORVANTA_PLANTED_MARK"))
        if (std::FILE* file = std::fopen(mark, "a")) {
            std::fputs("loaded\n", file);
            std::fclose(file);
        }
    return true;
}();

}  // namespace

class PlantedPlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "planted.json")
public:
    Capabilities capabilities(QIODevice*, const QByteArray&) const override { return {}; }
    QImageIOHandler* create(QIODevice*, const QByteArray& = QByteArray()) const override { return nullptr; }
};

#include "PlantedPlugin.moc"
