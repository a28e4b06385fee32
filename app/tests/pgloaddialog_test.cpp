// The PostgreSQL connection dialog: the password typed reaches the connection, quoted as libpq
// reads it, but never the settings nor what is shown, whether typed in its field or inside a
// connection string; the last connection comes back into the fields at the next opening.
#include "app/pgloaddialog.h"

#include <QLineEdit>
#include <QTest>

#include "app/tests/apptest.h"
#include "foundation/registry.h"
#include "foundation/testing/files.h"
#include "pgload/libpq.h"

using namespace morvex;

namespace {

// The value of `keyword` in the connection string, as libpq reads it ("" when absent).
std::string word(const std::string& connection, const char* keyword) {
    char* error = nullptr;
    PQconninfoOption* options = morvex::pq::PQconninfoParse(connection.c_str(), &error);
    if (error != nullptr) morvex::pq::PQfreemem(error);
    std::string value;
    for (PQconninfoOption* o = options; o != nullptr && o->keyword != nullptr; ++o)
        if (std::string(o->keyword) == keyword && o->val != nullptr) value = o->val;
    morvex::pq::PQconninfoFree(options);
    return value;
}

QLineEdit* field(PgLoadDialog& dialog, const char* name) {
    return dialog.findChild<QLineEdit*>(name);
}

}  // namespace

class PgLoadDialogTest : public QObject {
    Q_OBJECT

    apptest::Environment env_;

private slots:
    void thePasswordReachesTheConnectionAndNothingElse() {
        const struct {
            const char* host;
            const char* database;
            const char* password;
            const char* string;  // typed in the connection string field ("" : none)
        } cases[] = {
            {"db.example", "stats", "S3cret' \\pw", ""},
            {"", "", "", "postgresql://moi:Hidden-Pw@serveur:5433/ventes"},
            {"", "", "Typed-Pw", "host=serveur dbname=ventes user=moi password=Inline-Pw"},
        };
        for (const auto& c : cases) {
            PgLoadDialog dialog(nullptr, nullptr);
            field(dialog, "host")->setText(c.host);
            field(dialog, "database")->setText(c.database);
            field(dialog, "user")->setText("moi");
            field(dialog, "password")->setText(c.password);
            field(dialog, "connectionString")->setText(c.string);
            const std::string connection = dialog.connection();
            const std::string shown = dialog.connectionWithoutPassword();
            if (c.password[0] != '\0') QCOMPARE(word(connection, "password"), std::string(c.password));
            QCOMPARE(word(shown, "password"), std::string());
            QCOMPARE(word(shown, "user"), std::string("moi"));
            QVERIFY2(word(shown, "host") == (c.host[0] ? c.host : "serveur"), shown.c_str());
            PgLoadDialog::rememberConnection(shown);
            const std::string settings = morvex::testing::readFile(settingsFilePath());
            for (const char* secret : {"S3cret", "Hidden-Pw", "Typed-Pw", "Inline-Pw"})
                QVERIFY2(settings.find(secret) == std::string::npos, settings.c_str());
        }
        // The newest connection first, in the fields of the next dialog.
        const auto recent = PgLoadDialog::recentConnections();
        QCOMPARE(recent.size(), size_t(3));
        PgLoadDialog next(nullptr, nullptr);
        QCOMPARE(field(next, "host")->text(), QString("serveur"));
        QCOMPARE(field(next, "database")->text(), QString("ventes"));
        QCOMPARE(field(next, "password")->text(), QString());
    }
};

QTEST_MAIN(PgLoadDialogTest)
#include "pgloaddialog_test.moc"
