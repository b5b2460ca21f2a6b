/*
 * Wraps libhdf5 to create a file, groups below it, scalar and array attributes, and appendable
 * float64 datasets. The file owns its group handles and closes them in close(). Each Table owns
 * its dataset and buffers rows until a chunk's worth is gathered, then extends the dataset and
 * writes them as one hyperslab. Every failure goes through fail(), which keeps only the first
 * message, and close() returns false whenever a message was kept. A Table holds a reference to its
 * file, so it must be destroyed before the file.
 */
#include "analysis/Hdf5File.h"

#include <QFile>

#include <hdf5.h>

#include <algorithm>

namespace nimbar {

namespace {

// Rows of a chunk: large enough to compress well, small enough to read a part quickly.
constexpr hsize_t kChunkRows = 16384;
// Deflate level: the fastest, since shuffled doubles compress well already.
constexpr unsigned kDeflateLevel = 1;

// A handle of libhdf5 closed by the given function when it goes.
class Owned {
public:
    // libhdf5 returns a negative id on failure, and such an id is never passed to the close
    // function, so a failed create needs no separate cleanup.
    Owned(hid_t id, herr_t (*close)(hid_t)) : m_id(id), m_close(close) {}
    ~Owned() {
        if (m_id >= 0)
            m_close(m_id);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    hid_t get() const { return m_id; }
    bool valid() const { return m_id >= 0; }

private:
    hid_t m_id;
    herr_t (*m_close)(hid_t);
};

// With a variable-length string type, H5Awrite takes pointers to C strings rather than the
// characters themselves; this is why the attribute writers pass &text or an array of pointers.
hid_t utf8StringType() {
    const hid_t type = H5Tcopy(H5T_C_S1);
    H5Tset_size(type, H5T_VARIABLE);
    H5Tset_cset(type, H5T_CSET_UTF8);
    return type;
}

} // namespace

Hdf5File::Hdf5File(const QString& path) {
    // Failures are said by the return values here; the library's own printing is noise.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    m_file =
        H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    if (m_file < 0)
        m_error = "cannot create the file";
}

Hdf5File::~Hdf5File() {
    close();
}

void Hdf5File::fail(const QString& what) {
    // Only the first failure is kept, so errorText() names what went wrong first rather than a
    // later consequence of it.
    if (m_error.isEmpty())
        m_error = what;
}

Hdf5File::Handle Hdf5File::group(const QString& name) {
    if (m_file < 0)
        return -1;
    const hid_t id =
        H5Gcreate2(m_file, name.toUtf8().constData(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    if (id < 0)
        fail("cannot create the group " + name);
    else
        m_groups.push_back(id);
    // The handle is also kept in m_groups so close() can close it; a failed creation returns -1,
    // and table() and attribute() then do nothing.
    return id;
}

std::unique_ptr<Hdf5File::Table> Hdf5File::table(Handle parent, const QString& name, int columns) {
    if (parent < 0)
        return nullptr;
    // With one column the dataset has rank 1, and only the first entries of dims, maxDims and
    // chunk are read; nine columns give an N x 9 dataset.
    const int rank = columns == 1 ? 1 : 2;
    const hsize_t dims[2] = {0, static_cast<hsize_t>(columns)};
    const hsize_t maxDims[2] = {H5S_UNLIMITED, static_cast<hsize_t>(columns)};
    // A chunk is 16384 rows: with 9 columns that is 16384 x 9 doubles, about 1.1 MiB before
    // compression.
    const hsize_t chunk[2] = {kChunkRows, static_cast<hsize_t>(columns)};
    Owned space(H5Screate_simple(rank, dims, maxDims), H5Sclose);
    Owned properties(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    H5Pset_chunk(properties.get(), rank, chunk);
    // Shuffle is set before deflate, so the pipeline regroups the doubles' bytes before
    // compressing them.
    H5Pset_shuffle(properties.get());
    H5Pset_deflate(properties.get(), kDeflateLevel);
    const hid_t dataset = H5Dcreate2(parent, name.toUtf8().constData(), H5T_IEEE_F64LE, space.get(),
                                     H5P_DEFAULT, properties.get(), H5P_DEFAULT);
    if (dataset < 0) {
        fail("cannot create the dataset " + name);
        return nullptr;
    }
    // The constructor is private to Hdf5File, so make_unique cannot reach it; hence the plain new.
    return std::unique_ptr<Table>(new Table(*this, dataset, columns));
}

Hdf5File::Table::Table(Hdf5File& file, Handle dataset, int columns)
    : m_file(file), m_dataset(dataset), m_columns(static_cast<std::size_t>(columns)) {
    m_pending.reserve(kChunkRows * m_columns);
}

Hdf5File::Table::~Table() {
    flush();
    H5Dclose(m_dataset);
}

void Hdf5File::Table::append(const double* row) {
    m_pending.insert(m_pending.end(), row, row + m_columns);
    // Rows arrive one at a time and the buffer empties on each flush, so a flush happens at
    // exactly 16384 rows, one whole chunk.
    if (m_pending.size() >= kChunkRows * m_columns)
        flush();
}

bool Hdf5File::Table::flush() {
    if (m_pending.empty())
        return true;
    const auto rows = static_cast<hsize_t>(m_pending.size() / m_columns);
    const int rank = m_columns == 1 ? 1 : 2;
    // The dataset grows from m_written rows to m_written + rows, and the new rows are selected
    // starting at m_written; for rank 1 only the first entries are read.
    const hsize_t extent[2] = {static_cast<hsize_t>(m_written) + rows, m_columns};
    const hsize_t start[2] = {static_cast<hsize_t>(m_written), 0};
    const hsize_t count[2] = {rows, m_columns};
    bool written = H5Dset_extent(m_dataset, extent) >= 0;
    if (written) {
        Owned fileSpace(H5Dget_space(m_dataset), H5Sclose);
        Owned memorySpace(H5Screate_simple(rank, count, nullptr), H5Sclose);
        written = H5Sselect_hyperslab(fileSpace.get(), H5S_SELECT_SET, start, nullptr, count,
                                      nullptr) >= 0 &&
                  H5Dwrite(m_dataset, H5T_NATIVE_DOUBLE, memorySpace.get(), fileSpace.get(),
                           H5P_DEFAULT, m_pending.data()) >= 0;
    }
    // The buffer is cleared even when the write failed, so those rows are dropped; m_written
    // advances only for rows that were written.
    m_pending.clear();
    if (!written) {
        m_file.fail("cannot write the data");
        return false;
    }
    m_written += static_cast<std::int64_t>(rows);
    return true;
}

void Hdf5File::attribute(Handle object, const QString& name, const QString& value) {
    if (object < 0)
        return;
    const Owned type(utf8StringType(), H5Tclose);
    Owned space(H5Screate(H5S_SCALAR), H5Sclose);
    Owned attribute(H5Acreate2(object, name.toUtf8().constData(), type.get(), space.get(),
                               H5P_DEFAULT, H5P_DEFAULT),
                    H5Aclose);
    const QByteArray bytes = value.toUtf8();
    const char* text = bytes.constData();
    // A failed H5Acreate2 leaves attribute invalid: nothing is written, the failure is recorded,
    // and Owned skips closing it.
    if (!attribute.valid() || H5Awrite(attribute.get(), type.get(), &text) < 0)
        fail("cannot write the attribute " + name);
}

void Hdf5File::attribute(Handle object, const QString& name, const QStringList& values) {
    if (object < 0)
        return;
    const Owned type(utf8StringType(), H5Tclose);
    const hsize_t size = static_cast<hsize_t>(values.size());
    Owned space(H5Screate_simple(1, &size, nullptr), H5Sclose);
    Owned attribute(H5Acreate2(object, name.toUtf8().constData(), type.get(), space.get(),
                               H5P_DEFAULT, H5P_DEFAULT),
                    H5Aclose);
    // All the byte arrays are built before any pointer is taken, and bytes does not grow
    // afterwards, so the pointers in texts stay valid through the write.
    std::vector<QByteArray> bytes;
    std::vector<const char*> texts;
    for (const QString& value : values)
        bytes.push_back(value.toUtf8());
    for (const QByteArray& b : bytes)
        texts.push_back(b.constData());
    if (!attribute.valid() || H5Awrite(attribute.get(), type.get(), texts.data()) < 0)
        fail("cannot write the attribute " + name);
}

void Hdf5File::attribute(Handle object, const QString& name, const std::vector<double>& values) {
    if (object < 0)
        return;
    const hsize_t size = static_cast<hsize_t>(values.size());
    Owned space(H5Screate_simple(1, &size, nullptr), H5Sclose);
    Owned attribute(H5Acreate2(object, name.toUtf8().constData(), H5T_IEEE_F64LE, space.get(),
                               H5P_DEFAULT, H5P_DEFAULT),
                    H5Aclose);
    // Stored as little-endian float64 in the file and converted from native doubles on write.
    if (!attribute.valid() || H5Awrite(attribute.get(), H5T_NATIVE_DOUBLE, values.data()) < 0)
        fail("cannot write the attribute " + name);
}

void Hdf5File::attribute(Handle object, const QString& name, std::int64_t value) {
    if (object < 0)
        return;
    Owned space(H5Screate(H5S_SCALAR), H5Sclose);
    Owned attribute(H5Acreate2(object, name.toUtf8().constData(), H5T_STD_I64LE, space.get(),
                               H5P_DEFAULT, H5P_DEFAULT),
                    H5Aclose);
    // Stored as little-endian int64 and converted from the native int64 on write.
    if (!attribute.valid() || H5Awrite(attribute.get(), H5T_NATIVE_INT64, &value) < 0)
        fail("cannot write the attribute " + name);
}

bool Hdf5File::close() {
    // A file that never opened, or is already closed, returns false at once, so a second call
    // reports false even after a clean first close.
    if (m_file < 0)
        return false;
    for (const hid_t group : m_groups)
        H5Gclose(group);
    m_groups.clear();
    if (H5Fclose(m_file) < 0)
        fail("cannot close the file");
    // Resetting m_file makes the destructor's call to close() do nothing after an explicit close.
    m_file = -1;
    return m_error.isEmpty();
}

} // namespace nimbar
