// The Workspace accounts' readers of outside input. The first byte picks one:
//   A  the stored accounts (the Secret Service item): an accepted record
//      reads back as itself, and the store's rules keep their promises on it;
//   B  a token endpoint answer, C  a user-info answer: never laxer than
//      QJsonDocument;
//   D  a refused answer's body: the message is a fixed text, a string of the
//      JSON, or the start of the body's text, at most 500 characters.
#include "FuzzSupport.h"
#include "TavikApp/Services/SignIn/GoogleErrorBody.h"
#include "TavikApp/Services/Workspace/GoogleWorkspaceRecords.h"
#include "TavikAppCore/Support/Graphemes.h"

#include <QCollator>
#include <QJsonDocument>
#include <QLocale>
#include <QStringDecoder>

namespace {

bool isJsonObject(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError && doc.isObject();
}

void storedAccounts(QByteArrayView bytes)
{
    const auto store = GoogleStoredTokenStore::decode(bytes);
    if (!store)
        return;
    const auto again = GoogleStoredTokenStore::decode(store->encode());
    FUZZ_CHECK(again && *again == *store);

    const QList<GoogleWorkspaceAccountState> rows = store->accountStates();
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (qsizetype i = 1; i < rows.size(); ++i)
        FUZZ_CHECK(collator.compare(rows.at(i - 1).accountEmail, rows.at(i).accountEmail) <= 0);
    for (const GoogleWorkspaceAccountState& row : rows)
        FUZZ_CHECK(!row.accountEmail.isEmpty());

    if (store->accounts.isEmpty())
        return;
    // The first stored e-mail, stored again, is the one selected and found.
    GoogleStoredToken token = store->accounts.first();
    if (!token.accountEmail || token.accountEmail->isEmpty())
        return;
    const QString email = *token.accountEmail;
    GoogleStoredTokenStore changed = *store;
    token.refreshToken.reset();
    changed.upsert(token);
    FUZZ_CHECK(changed.accounts.size() == store->accounts.size());
    FUZZ_CHECK(changed.selectedAccountEmail == email);
    const auto found = changed.selectToken(email);
    FUZZ_CHECK(found && found->matches(email) && found->refreshToken == store->accounts.first().refreshToken);
    changed.remove(email);
    FUZZ_CHECK(!changed.selectToken(email));
}

template <typename T>
void answer(QByteArrayView bytes)
{
    const QByteArray body = bytes.toByteArray();
    if (GoogleWorkspaceJson::decodeObject<T>(body))
        FUZZ_CHECK(isJsonObject(body));
}

void errorBody(QByteArrayView bytes)
{
    const QByteArray body = bytes.toByteArray();
    const QString message = GoogleErrorBody::message(body);
    FUZZ_CHECK(!message.isEmpty());
    if (body.isEmpty()) {
        FUZZ_CHECK(message == QStringLiteral("(empty error body)"));
        return;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(body);
    if (decoder.hasError()) {
        FUZZ_CHECK(message == QStringLiteral("(binary error body)") || isJsonObject(body));
        return;
    }
    if (text.isEmpty()) { // a byte-order mark alone
        FUZZ_CHECK(message == QStringLiteral("(empty error body)"));
        return;
    }
    const bool prefix = text.startsWith(message) && Graphemes::count(message) <= 500;
    FUZZ_CHECK(prefix || isJsonObject(body));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 4) {
    case 1: storedAccounts(rest); break;                 // 'A'
    case 2: answer<GoogleTokenResponse>(rest); break;    // 'B'
    case 3: answer<GoogleUserInfoResponse>(rest); break; // 'C'
    case 0: errorBody(rest); break;                      // 'D'
    }
    return 0;
}
