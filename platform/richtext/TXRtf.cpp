#include "platform/richtext/TXRtf.h"

#include "platform/Cp1252.h"

#include <QList>

namespace txrtf {

QString toPlainText(const QByteArray& rtf)
{
    QString out;
    struct Group { bool skip = false; int ucSkip = 1; };
    QList<Group> stack{Group{}};
    int pendingSkip = 0;   // characters to drop after \uN
    const int n = rtf.size();
    auto emitChar = [&](QChar c) {
        if (stack.last().skip)
            return;
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        out.append(c);
    };
    for (int i = 0; i < n; ++i) {
        const char ch = rtf[i];
        if (ch == '{') {
            stack.append(stack.last());
            continue;
        }
        if (ch == '}') {
            if (stack.size() > 1)
                stack.removeLast();
            continue;
        }
        if (ch == '\r' || ch == '\n')
            continue;
        if (ch != '\\') {
            if (!stack.last().skip && pendingSkip > 0) {
                --pendingSkip;
                continue;
            }
            if (!stack.last().skip)
                out.append(cp1252::decode(QByteArray(1, ch)));
            continue;
        }
        // control symbol or word
        if (i + 1 >= n)
            break;
        const char next = rtf[i + 1];
        if (next == '\\' || next == '{' || next == '}') {
            emitChar(QChar(QLatin1Char(next)));
            ++i;
            continue;
        }
        if (next == '\'') {
            if (i + 3 < n) {
                bool ok = false;
                const int byte = rtf.mid(i + 2, 2).toInt(&ok, 16);
                if (ok && !stack.last().skip) {
                    if (pendingSkip > 0)
                        --pendingSkip;
                    else
                        out.append(cp1252::decode(QByteArray(1, char(byte))));
                }
            }
            i += 3;
            continue;
        }
        if (next == '*') {
            stack.last().skip = true;
            ++i;
            continue;
        }
        if (next == '~') { emitChar(QChar(0x00A0)); ++i; continue; }
        if (next == '-' || next == '_') { ++i; continue; }
        int j = i + 1;
        QByteArray word;
        while (j < n && ((rtf[j] >= 'a' && rtf[j] <= 'z') || (rtf[j] >= 'A' && rtf[j] <= 'Z')))
            word.append(rtf[j++]);
        bool hasParam = false;
        int param = 0;
        int sign = 1;
        if (j < n && rtf[j] == '-') { sign = -1; ++j; }
        while (j < n && rtf[j] >= '0' && rtf[j] <= '9') {
            hasParam = true;
            param = param * 10 + (rtf[j++] - '0');
        }
        param *= sign;
        if (j < n && rtf[j] == ' ')
            ++j;
        i = j - 1;
        if (word.isEmpty())
            continue;
        if (word == "par" || word == "line" || word == "row")
            emitChar(QLatin1Char('\n'));
        else if (word == "tab" || word == "cell")
            emitChar(QLatin1Char('\t'));
        else if (word == "u" && hasParam) {
            if (!stack.last().skip)
                out.append(QChar(ushort(param < 0 ? param + 65536 : param)));
            pendingSkip = stack.last().ucSkip;
        } else if (word == "uc" && hasParam)
            stack.last().ucSkip = param;
        else if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info"
                 || word == "pict" || word == "object" || word == "header" || word == "footer")
            stack.last().skip = true;
        else if (word == "emdash") emitChar(QChar(0x2014));
        else if (word == "endash") emitChar(QChar(0x2013));
        else if (word == "bullet") emitChar(QChar(0x2022));
        else if (word == "lquote") emitChar(QChar(0x2018));
        else if (word == "rquote") emitChar(QChar(0x2019));
        else if (word == "ldblquote") emitChar(QChar(0x201C));
        else if (word == "rdblquote") emitChar(QChar(0x201D));
    }
    while (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

} // namespace txrtf
