#include "app/datafolder.h"
#include "connection/openvpn.h"
#include "connection/quickconnect.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace openvpn = connection::openvpn;
namespace quickconnect = connection::quickconnect;

// The window-free parts of an OpenVPN connection and of quick connect.
class OpenVpnFilesTest : public QObject {
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void quickConnectEntry_data();
    void quickConnectEntry();
    void stageText_data();
    void stageText();
    void credentialsFileReplacesLooserOne();
    void dataFolderBecomesWorkingFolder();
};

void OpenVpnFilesTest::commandLine_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("leading");
    QTest::newRow("plain") << "openvpn"
                           << "openvpn" << QStringList();
    QTest::newRow("launcher") << "pkexec openvpn"
                              << "pkexec" << QStringList { "openvpn" };
    // Split like a command line, never by a shell: ";" is just a word.
    QTest::newRow("quoted, no shell") << "\"/opt/my vpn/openvpn\" --verb 3 ; rm"
                                      << "/opt/my vpn/openvpn" << QStringList { "--verb", "3", ";", "rm" };
    QTest::newRow("blank") << "  "
                           << "" << QStringList();
}

void OpenVpnFilesTest::commandLine()
{
    QFETCH(QString, configured);
    QFETCH(QString, program);
    QFETCH(QStringList, leading);

    const openvpn::Command command = openvpn::command(QStringLiteral("/data"), configured);
    QCOMPARE(command.program, program);
    if (program.isEmpty())
        return;
    QCOMPARE(command.workingFolder, QStringLiteral("/data/openvpn/"));
    const QStringList expected = leading
        + QStringList { "--config", "/data/include/config.ovpn", "--script-security", "1", "--ca",
              "/data/include/certificate.crt", "--auth-user-pass", "/data/include/auth.conf", "--log",
              "/data/include/openvpn.log" };
    QCOMPARE(command.arguments, expected);
}

void OpenVpnFilesTest::quickConnectEntry_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("dialable");
    const QString list = QStringLiteral("N^198.51.100.1^PPTP|E^198.51.100.2^L2TP^psk|W^198.51.100.3^OpenVPN^c^f|");
    QTest::newRow("pptp") << list << 0 << 4 << QStringList { "N", "198.51.100.1", "PPTP", "", "" } << true;
    QTest::newRow("l2tp") << list << 1 << 4 << QStringList { "E", "198.51.100.2", "L2TP", "psk", "" } << true;
    QTest::newRow("openvpn") << list << 2 << 4 << QStringList { "W", "198.51.100.3", "OpenVPN", "c", "f" } << true;
    QTest::newRow("trailing empty entry") << list << 3 << 4 << QStringList { "", "", "", "", "" } << false;
    QTest::newRow("past the end") << list << 4 << 4 << QStringList { "", "", "", "", "" } << false;
    // Still one stage, an empty one.
    QTest::newRow("empty list") << "" << 0 << 1 << QStringList { "", "", "", "", "" } << false;
    QTest::newRow("protocol in lower case")
        << "S^198.51.100.4^openvpn^c^f" << 0 << 1 << QStringList { "S", "198.51.100.4", "openvpn", "c", "f" } << false;
}

void OpenVpnFilesTest::quickConnectEntry()
{
    QFETCH(QString, list);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(QStringList, fields);
    QFETCH(bool, dialable);
    const quickconnect::Entry entry = quickconnect::entry(list, index);
    QCOMPARE(QStringList({ entry.name, entry.address, entry.protocol, entry.key, entry.config }), fields);
    QCOMPARE(quickconnect::entryCount(list), count);
    QCOMPARE(quickconnect::dialable(entry.protocol), dialable);
}

void OpenVpnFilesTest::stageText_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("text");
    QTest::newRow("manual") << "0"
                            << "a|b"
                            << "";
    QTest::newRow("not a number") << "x"
                                  << "a|b"
                                  << "";
    QTest::newRow("stage 2 of 5") << "2"
                                  << "a|b|c|d|e"
                                  << "Stage 2/5";
    QTest::newRow("trailing bar counts") << "3"
                                         << "a|b|c|"
                                         << "Stage 3/4";
}

void OpenVpnFilesTest::stageText()
{
    QFETCH(QString, stage);
    QFETCH(QString, list);
    QFETCH(QString, text);
    QCOMPARE(quickconnect::stageText(stage, list), text);
}

void OpenVpnFilesTest::credentialsFileReplacesLooserOne()
{
    QTemporaryDir dir;
    const QString base = dir.path();
    QVERIFY(QDir(base).mkdir(QStringLiteral("include")));
    QFile::setPermissions(base + QStringLiteral("/include"), QFileDevice::Permissions(0x7755));
    const QString path = openvpn::credentialsPath(base);
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older, longer content");
    }
    QFile::setPermissions(path, QFileDevice::Permissions(0x6644));

    QVERIFY(openvpn::prepareFolders(base));
    QVERIFY(openvpn::writeInputFile(path, openvpn::credentials(QStringLiteral("bob"), QStringLiteral("p\u00e4ss"))));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("bob\np\xc3\xa4ss"));
    QCOMPARE(file.permissions() & 0x0777, QFileDevice::Permissions(0x0600));
    QCOMPARE(QFile::permissions(base + QStringLiteral("/include")) & 0x0777, QFileDevice::Permissions(0x0700));
    QVERIFY(QDir(base + QStringLiteral("/openvpn")).exists());

    // The inline blocks written out for NetworkManager go with them.
    const QString key = openvpn::inlineFilePath(base, QStringLiteral("key"));
    QVERIFY(openvpn::writeInputFile(key, "-----BEGIN PRIVATE KEY-----\n"));
    openvpn::removeInputFiles(base);
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(key));
}

void OpenVpnFilesTest::dataFolderBecomesWorkingFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/data");
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/include")));
    for (const char* name :
        { "auth.conf", "certificate.crt", "config.ovpn", "client.key", "tls-crypt.key", "openvpn.log" }) {
        QFile file(folder + QStringLiteral("/include/") + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString previous = QDir::currentPath();
    qputenv("VELNOR_DATA_DIR", folder.toUtf8());
    const bool used = app::useDataFolder();
    app::removeLeftoverInputFiles();
    const QString current = QDir::currentPath();
    QDir::setCurrent(previous);
    qunsetenv("VELNOR_DATA_DIR");

    QVERIFY(used);
    QCOMPARE(current, folder);
    QCOMPARE(QFile::permissions(folder) & 0x0777, QFileDevice::Permissions(0x0700));
    // Leftovers of a crash go; the log stays.
    QCOMPARE(QDir(folder + QStringLiteral("/include")).entryList(QDir::Files), QStringList { "openvpn.log" });
}

QTEST_MAIN(OpenVpnFilesTest)
#include "tst_openvpnfiles.moc"
