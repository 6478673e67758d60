// Texts between the system (bytes) and Qt. Included only by the desktop
// backend.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <string>
#include <string_view>

namespace kalv::platform::desktop {

// UTF-8 when the bytes are, else Latin-1: data of the original platform's
// days still shows every character.
inline QString to_qt(std::string_view text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (!decoder.hasError()) return decoded;
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string from_qt(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace kalv::platform::desktop
