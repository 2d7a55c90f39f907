#pragma once
// The table that turns marketplace property ids of old goods databases into the ids in use now, read from
// PropertyID_Map_Table.csv in the program folder. The goods of the two oldest layout families carry old ids
// in their Properties blobs; the old goods migration translates them while it copies.
//
// One process-wide instance at a time: `instance` makes and loads it on first use, `Release` destroys it
// (the next use reads the file again). Both serialise on one process-wide lock; the map is read without
// the lock while one migration runs. A file that cannot be opened leaves the map empty (ids stay as they
// are) and is reported through the installed load-failure notice, from the thread that loads it.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>

class CPropertyIdMapTable {
public:
    // The loaded table; made and loaded on the first call after program start or after Release.
    static CPropertyIdMapTable& instance();
    // Destroys the table; references handed out before are no longer valid.
    static void Release();

    // Tells the seller that the map file could not be opened, with the system's error text. Installed
    // by the application (a message box through the UI-call layer); without one the text goes to stderr.
    using LoadFailureNotice = std::function<void(const QString& text)>;
    static void InstallLoadFailureNotice(LoadFailureNotice notice);

    // The map file's path: PropertyID_Map_Table.csv in the program folder.
    static QString GetMapFilePath();

    // Fills the map from the file (see ParseLines); a missing or unreadable file leaves it empty and
    // notifies.
    void Load();
    // Adds the pairs of the file's bytes, read in the ANSI code page. One pair per line (LF or CR LF, the
    // last line may lack its end): old id, comma, new id; further fields are ignored. A line is at most
    // 255 bytes: what follows is read as the next line. Ids read like the runtime's string-to-integer
    // conversion (no digits give 0, so a title or blank line adds 0 -> 0); the first line of an old id
    // counts.
    void ParseLines(const QByteArray& bytes);

    // Replaces the property id of each 8-byte entry (32-bit property id, 32-bit value id, little-endian)
    // of a goods Properties blob: the map is walked in ascending order of old id, and each match replaces
    // the id, so a new id that is itself a later old id is replaced again. Value ids and a trailing part
    // shorter than 8 bytes stay as they are.
    void TranslatePropertyPairs(QByteArray& properties) const;

    const std::map<int32_t, int32_t>& Pairs() const { return m_pairs; }

    // Only instance() makes one; public for tests of a table of their own.
    CPropertyIdMapTable() = default;

private:
    std::map<int32_t, int32_t> m_pairs;
};
