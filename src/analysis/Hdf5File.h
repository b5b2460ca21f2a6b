#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace nimbar {

// An HDF5 file written with libhdf5: groups, attributes, and growing two-dimensional float64
// datasets, chunked, shuffled and deflate-compressed, that rows are appended to. Every handle
// is closed by its owner; a failed step makes the file fail and says what failed.
class Hdf5File {
public:
    using Handle = std::int64_t; // hid_t

    // A growing dataset of rows of `columns` doubles (one column: a one-dimensional dataset).
    // Rows are gathered and written a chunk at a time.
    class Table {
    public:
        ~Table();
        Table(const Table&) = delete;
        Table& operator=(const Table&) = delete;
        void append(const double* row);
        // Writes what is gathered; false when a write failed.
        bool flush();
        std::int64_t rows() const { return m_written + m_pending.size() / m_columns; }

    private:
        friend class Hdf5File;
        Table(Hdf5File& file, Handle dataset, int columns);
        Hdf5File& m_file;
        Handle m_dataset;
        std::size_t m_columns;
        std::int64_t m_written = 0;
        std::vector<double> m_pending;
    };

    explicit Hdf5File(const QString& path);
    ~Hdf5File();
    Hdf5File(const Hdf5File&) = delete;
    Hdf5File& operator=(const Hdf5File&) = delete;

    bool isOpen() const { return m_file >= 0; }
    Handle root() const { return m_file; }
    // A group below the root, closed with the file.
    Handle group(const QString& name);
    std::unique_ptr<Table> table(Handle parent, const QString& name, int columns);

    void attribute(Handle object, const QString& name, const QString& value);
    void attribute(Handle object, const QString& name, const QStringList& values);
    void attribute(Handle object, const QString& name, const std::vector<double>& values);
    void attribute(Handle object, const QString& name, std::int64_t value);

    // Closes everything; false when any step failed.
    bool close();
    QString errorText() const { return m_error; }

private:
    friend class Table;
    void fail(const QString& what);

    Handle m_file = -1;
    std::vector<Handle> m_groups;
    QString m_error;
};

} // namespace nimbar
