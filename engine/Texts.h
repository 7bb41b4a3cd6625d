/*
 * Holds the program's fixed file names and every text it shows, as narrow constants in namespace
 * texts. The Czech texts are Windows-1250 bytes: there "Č" is the single byte 0xC8, so the
 * literal's size is 2, while a UTF-8 build would make it 3 and the static_assert stops the build
 * instead of letting it show garbled messages. Some pieces are joined into longer messages, which
 * is why several begin or end with a space or a line break.
 */
#pragma once

// The program's own Czech texts, as Windows-1250 bytes.
static_assert(sizeof("Č") == 2 && static_cast<unsigned char>("Č"[0]) == 0xC8,
              "narrow string literals must be Windows-1250 (-fexec-charset=CP1250)");

namespace texts {
inline constexpr char kPatchFileName[] = "RO7ZO.PTC";
// Begins with "$$$", the prefix CReplaceJournal::IsOwnName keeps apart from archive names;
// Uninstall builds the temporary file from it inside the data folder and removes whatever had that
// name first.
inline constexpr char kTempFileName[] = "$$$temp.lod";
inline constexpr char kDataFolder[] = "data";

inline constexpr char kCaptionError[] = "Chyba";
inline constexpr char kCaptionDone[] = "Hotovo";
inline constexpr char kInstalled[] = "Čeština byla úspěšně nainstalována.";
inline constexpr char kGameNotFound[] =
    "Nepodařilo se zjistit umístění hry. Přeinstalujte hru a spusťte tento program znovu.";

inline constexpr char kChooseGameFolder[] = "Vyberte složku, do které je nainstalována hra Might and Magic VII:";
inline constexpr char kGameNotInFolder[] = "Ve zvolené složce hra není: chybí soubor ";

inline constexpr const char* kStepRows[4] = {"Nalezení umístění hry", "Úprava souborů", "Kopírování souborů",
                                             "Ukončení instalace"};

inline constexpr char kUnsupportedLod[] = "Nepodporovaný formát LOD souboru.";
inline constexpr char kCannotCreateTemp[] = "Nelze vytvořit dočasný soubor.";
inline constexpr char kCannotWriteTemp[] = "Nelze zapsat dočasný soubor.";
inline constexpr char kInstallRunning[] = "Instalace do této hry už probíhá. Počkejte, až skončí, a zkuste to znovu.";

inline constexpr char kCaptionUninstall[] = "Odinstalace češtiny";
inline constexpr char kUninstallQuestion[] =
    "Opravdu chcete odinstalovat češtinu? Hra dostane zpět své původní anglické soubory.";
inline constexpr char kUninstalled[] = "Čeština byla odinstalována. Hra má opět své původní soubory.";
inline constexpr char kNoInstallationEntry[] =
    "Záznam o instalaci češtiny v systému Windows chybí nebo je poškozený.";
inline constexpr char kOriginalsNotKept[] =
    "Původní soubory hry se nepodařilo uschovat (například pro nedostatek místa na disku), češtinu proto nepůjde "
    "odinstalovat.";
inline constexpr char kNotRegistered[] =
    "Odinstalaci se nepodařilo zapsat do systému Windows; původní soubory hry jsou uschovány ve složce ";
// Starts with a space because Uninstall appends it straight after a sentence's full stop.
inline constexpr char kNothingChanged[] = " Nic nebylo změněno.";
// Ends in an empty line and kPutBackChanged starts with a line break, so text placed between them
// stands on lines of its own; kUninstalledExcept and kTakeBackLater pair up the same way.
inline constexpr char kArchivesChanged[] =
    "Tyto soubory hry se od instalace češtiny změnily (například aktualizací "
    "hry nebo jinou úpravou):\n\n";
inline constexpr char kPutBackChanged[] =
    "\nVrátit i jim původní obsah? Ano: vrátit původní soubory. Ne: ponechat je, jak jsou; jejich původní soubory "
    "zůstanou uschovány.";
inline constexpr char kUninstalledExcept[] =
    "Čeština byla odinstalována. Tyto soubory hry zůstaly, jak jsou, a jejich původní obsah zůstává uschován "
    "ve složce NaVU\\original:\n\n";
inline constexpr char kTakeBackLater[] =
    "\nPůvodní obsah jim můžete vrátit později: spusťte znovu odinstalaci češtiny v Ovládacích panelech "
    "(Programy a funkce) a odpovězte Ano.";
} // namespace texts
