// scripts/release over the built Windows programs: per build an MSI and a zip named after the
// build's version, SHA256SUMS over exactly what it made, Authenticode signatures on both programs
// (in the zip and in the installer) and on the installer with the certificate given, an unsigned
// release that says so, and no release at all from a half-given or failing signing setup.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/processes.h"
#include "tests/release/release_run.h"

namespace {

namespace fs = std::filesystem;
using Env = std::vector<std::string>;

struct ReleasedBuild {
  const char* name;
  const char* identity;  // the Start-menu shortcut's and the product's name
  const char* version;
  // Windows Installer compares three numbers: below this one an installed version is older.
  const char* nextVersion;
  // Every version of a build's installer must carry the same upgrade code, or a newer one would
  // be installed beside the older instead of replacing it: these are the codes released so far.
  const char* upgradeCode;
};

const std::vector<ReleasedBuild> Builds{
    {"updater", "KST CB 02.07.01.05", "2.7.1.5", "2.7.2", "{103C0CF3-B675-524D-9E14-8B59CDA742ED}"},
    {"upgrade", "DRV MX 03.01.00.12", "3.1.0.12", "3.1.1",
     "{D592783A-3A96-5625-A943-5B2FA0992EE9}"},
    {"loader", "VLR TQ 01.04.02.07", "1.4.2.7", "1.4.3", "{13890E62-2652-519B-A6F8-7CB4FB2EEBC9}"},
};

const char* const KeyPassword = "throw-away key password";

class Release : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestrel-release-XXXXXX";
    dir = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir); }

  // A self-signed code-signing certificate whose key is kept under a password.
  Env ThrowAwayCertificate() {
    const std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
    const CommandRun made =
        RunCommand({OPENSSL, "req", "-x509", "-newkey", "rsa:2048", "-days", "2", "-subj",
                    "/CN=Kestrel release test", "-addext", "extendedKeyUsage=codeSigning",
                    "-keyout", key, "-out", cert, "-passout", "env:KESTREL_TEST_KEY_PASSWORD"},
                   {std::string("KESTREL_TEST_KEY_PASSWORD=") + KeyPassword}, dir, "openssl");
    EXPECT_EQ(made.status, 0) << made.output;
    return {"KESTREL_SIGN_CERT=" + cert, "KESTREL_SIGN_KEY=" + key};
  }

  // osslsigncode's verdict on a file's signature, trusting only the test's certificate.
  CommandRun Verify(const std::string& file) {
    return RunCommand({OSSLSIGNCODE, "verify", "-CAfile", dir + "/cert.pem", "-in", file}, {}, dir,
                      "verify");
  }

  std::string dir;
};

TEST_F(Release, SignsBothProgramsAndTheInstallerWithTheCertificateGiven) {
  Env env = ThrowAwayCertificate();
  env.push_back(std::string("KESTREL_SIGN_PASSWORD=") + KeyPassword);
  const CommandRun release = MakeRelease(dir, {"updater"}, env);
  ASSERT_EQ(release.status, 0) << release.output;
  EXPECT_EQ(release.output.find("UNSIGNED"), std::string::npos) << release.output;
  EXPECT_EQ(release.output.find(KeyPassword), std::string::npos);

  const std::string msi = ReleaseFile(dir, "updater", "2.7.1.5", "msi");
  const std::string zip = ReleaseFile(dir, "updater", "2.7.1.5", "zip");
  const CommandRun unzip =
      RunCommand({"/usr/bin/unzip", "-q", zip, "-d", dir + "/zip"}, {}, dir, "unzip");
  ASSERT_EQ(unzip.status, 0) << unzip.output;
  const CommandRun extract = RunCommand({MSIEXTRACT, "-C", dir + "/msi", msi}, {}, dir, "extract");
  ASSERT_EQ(extract.status, 0) << extract.output;
  const std::string installed = dir + "/msi/Kestrel/kestrel-updater/";

  std::vector<std::string> signedFiles{msi};
  for (const char* program : {"kestrel-updater.exe", "kestrel-updater-cli.exe"}) {
    signedFiles.push_back(dir + "/zip/" + program);
    signedFiles.push_back(installed + program);
    // The installer carries the very programs of the zip, signed.
    EXPECT_TRUE(ReadFile(installed + program) == ReadFile(dir + "/zip/" + program)) << program;
  }
  for (const std::string& file : signedFiles) {
    const CommandRun verdict = Verify(file);
    EXPECT_EQ(verdict.status, 0) << file << "\n" << verdict.output;
    EXPECT_NE(verdict.output.find("Signature verification: ok"), std::string::npos) << file;
  }

  // A changed byte breaks the installer's signature: the check above means something.
  std::string bytes = ReadFile(msi);
  bytes[bytes.size() / 2] ^= 0x55;
  const std::string changed = dir + "/changed.msi";
  std::ofstream(changed, std::ios::binary) << bytes;
  EXPECT_NE(Verify(changed).status, 0);
}

TEST_F(Release, WithoutCertificateEveryBuildIsPackedUnsignedAndSaysSo) {
  fs::create_directories(dir + "/out");
  std::ofstream(dir + "/out/notes.txt") << "the operator's own file\n";
  ASSERT_EQ(MakeRelease(dir, {"updater"}).status, 0);  // a previous release, replaced by the next
  const CommandRun release = MakeRelease(dir, {});
  ASSERT_EQ(release.status, 0) << release.output;
  EXPECT_NE(release.output.find("UNSIGNED"), std::string::npos) << release.output;
  EXPECT_TRUE(fs::exists(dir + "/out/notes.txt"));

  std::vector<std::string> expected;
  for (const ReleasedBuild& build : Builds) {
    SCOPED_TRACE(build.name);
    const std::string msi = ReleaseFile(dir, build.name, build.version, "msi");
    expected.push_back(fs::path(msi).filename());
    expected.push_back(fs::path(ReleaseFile(dir, build.name, build.version, "zip")).filename());
    EXPECT_NE(Verify(msi).status, 0);

    EXPECT_EQ(MsiProperty(msi, "ProductName"), build.identity);
    EXPECT_EQ(MsiProperty(msi, "ProductVersion"), build.version);
    EXPECT_EQ(MsiProperty(msi, "UpgradeCode"), build.upgradeCode);
    EXPECT_EQ(MsiProperty(msi, "ALLUSERS"), "1");
    const std::string shortcut = MsiTable(msi, "Shortcut");
    EXPECT_NE(shortcut.find(std::string("ProgramMenuFolder\t") + build.identity + "\t"),
              std::string::npos)
        << shortcut;
    EXPECT_NE(shortcut.find(std::string("[INSTALLDIR]kestrel-") + build.name + ".exe"),
              std::string::npos)
        << shortcut;
    // Installed versions up to this one are removed first, whatever their fourth number; a newer
    // installed version stops this one.
    const std::string code = build.upgradeCode, upgrade = MsiTable(msi, "Upgrade");
    EXPECT_NE(upgrade.find(code + "\t0.0.0\t" + build.nextVersion + "\t"), std::string::npos)
        << upgrade;
    EXPECT_NE(upgrade.find(code + "\t" + build.nextVersion + "\t\t"), std::string::npos) << upgrade;
    EXPECT_NE(MsiTable(msi, "InstallExecuteSequence").find("RemoveExistingProducts"),
              std::string::npos);
    EXPECT_NE(MsiTable(msi, "LaunchCondition").find("NOT NEWERFOUND"), std::string::npos);
  }
  std::vector<std::string> checksummed = ChecksummedFiles(dir);
  std::sort(checksummed.begin(), checksummed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(checksummed, expected);
  const CommandRun check = RunCommand(
      {"/bin/sh", "-c", "cd '" + dir + "/out' && sha256sum -c SHA256SUMS"}, {}, dir, "sha256sum");
  EXPECT_EQ(check.status, 0) << check.output;
}

struct Refusal {
  const char* name;
  std::vector<std::string> builds;
  Env env;  // besides a certificate and key made by the test
  bool withCertificate;
  bool withKey;
  int status;
  const char* says;
};

TEST_F(Release, MakesNothingFromAHalfSigningSetupAFailedSignatureOrAnUnknownBuild) {
  const std::vector<Refusal> refusals{
      {"certificate alone", {"updater"}, {}, true, false, 2, "needs both"},
      {"key alone", {"updater"}, {}, false, true, 2, "needs both"},
      {"wrong password",
       {"updater"},
       {"KESTREL_SIGN_PASSWORD=not it"},
       true,
       true,
       1,
       "could not sign"},
      {"password file missing",
       {"updater"},
       {"KESTREL_SIGN_PASSWORD_FILE=/nonexistent/password"},
       true,
       true,
       2,
       "cannot read"},
      {"unknown build", {"nosuch"}, {}, false, false, 2, "no build \"nosuch\""},
  };
  const Env certificate = ThrowAwayCertificate();
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    fs::remove_all(dir + "/out");
    Env env = refusal.env;
    if (refusal.withCertificate) env.push_back(certificate[0]);
    if (refusal.withKey) env.push_back(certificate[1]);
    const CommandRun release = MakeRelease(dir, refusal.builds, env);
    EXPECT_EQ(release.status, refusal.status) << release.output;
    EXPECT_NE(release.output.find(refusal.says), std::string::npos) << release.output;
    EXPECT_FALSE(fs::exists(dir + "/out/SHA256SUMS"));
    EXPECT_FALSE(fs::exists(ReleaseFile(dir, "updater", "2.7.1.5", "zip")));
  }
}

}  // namespace
