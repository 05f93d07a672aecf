#include "transfer/ZipArchive.h"

#include <QStringList>

#include <zip.h>

#include <memory>

namespace ZipArchive {

namespace {

constexpr QByteArrayView Signature("PK\x03\x04");

Error refused(const QString &what)
{
    return Error{ErrorKind::NotADataFile, what};
}

struct Closer {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct FileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

QString mebibytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024 * 1024), 'f', 0) + QStringLiteral(" MiB");
}

// A name that stays inside the folder it is unpacked to: relative, without a
// ".." step, and without a drive letter.
bool safeName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.startsWith(u'\\')
        || (name.size() > 1 && name[1] == u':'))
        return false;
    const QStringList steps = QString(name).replace(u'\\', u'/').split(u'/');
    return !steps.contains(QStringLiteral(".."));
}

std::optional<Error> checkDirectory(zip_t *archive, const Limits &limits)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0)
            return refused(QStringLiteral("the ZIP archive is damaged: %1.")
                                   .arg(QString::fromUtf8(zip_strerror(archive))));
        const QString name = QString::fromUtf8(stat.name ? stat.name : "");
        if (!safeName(name))
            return refused(QStringLiteral("the archive holds the member \"%1\", whose path is "
                                          "absolute or climbs out of its folder with \"..\"; "
                                          "Vaultrine does not read such an archive. Export "
                                          "again from the keeper that wrote it.")
                                   .arg(name));
        const auto size = qint64(stat.size);
        const auto packed = qint64(stat.comp_size);
        if (stat.size > zip_uint64_t(limits.memberBytes))
            return refused(QStringLiteral("the archive's member \"%1\" unpacks to %2, more than "
                                          "the %3 an export takes; Vaultrine does not unpack it.")
                                   .arg(name, mebibytes(size), mebibytes(limits.memberBytes)));
        total += size;
        if (total > limits.totalBytes)
            return refused(QStringLiteral("the archive's members unpack to more than %1 "
                                          "together, more than an export takes; Vaultrine does "
                                          "not unpack them.")
                                   .arg(mebibytes(limits.totalBytes)));
        if (size > packed * limits.ratio)
            return refused(QStringLiteral("the archive's member \"%1\" unpacks to more than %2 "
                                          "times its packed size, which no export does; "
                                          "Vaultrine does not unpack it.")
                                   .arg(name)
                                   .arg(limits.ratio));
    }
    return std::nullopt;
}

} // namespace

bool LooksLikeZip(const QByteArray &bytes)
{
    return bytes.startsWith(Signature);
}

Result<std::optional<QByteArray>> Member(const QByteArray &bytes, const QString &name,
                                         const Limits &limits)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()),
                                                    0, &error);
    if (!source) {
        zip_error_fini(&error);
        return refused(QStringLiteral("the ZIP archive cannot be read."));
    }
    std::unique_ptr<zip_t, Closer> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        const QString why = QString::fromUtf8(zip_error_strerror(&error));
        zip_source_free(source);
        zip_error_fini(&error);
        return refused(QStringLiteral("the ZIP archive is damaged: %1.").arg(why));
    }
    zip_error_fini(&error);
    if (const auto refusal = checkDirectory(archive.get(), limits))
        return *refusal;

    const zip_int64_t index = zip_name_locate(archive.get(), name.toUtf8().constData(), 0);
    if (index < 0)
        return std::optional<QByteArray>();
    zip_stat_t stat;
    zip_stat_init(&stat);
    zip_stat_index(archive.get(), zip_uint64_t(index), 0, &stat);
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(),
                                                                 zip_uint64_t(index), 0));
    if (!file)
        return refused(QStringLiteral("the archive's member \"%1\" cannot be unpacked: %2.")
                               .arg(name, QString::fromUtf8(zip_strerror(archive.get()))));
    // One byte more than claimed shows a member that unpacks to more.
    QByteArray out(qsizetype(stat.size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < out.size()) {
        const zip_int64_t got = zip_fread(file.get(), out.data() + filled,
                                          zip_uint64_t(out.size() - filled));
        if (got < 0)
            return refused(QStringLiteral("the archive's member \"%1\" is damaged: %2.")
                                   .arg(name, QString::fromUtf8(zip_file_strerror(file.get()))));
        if (got == 0)
            break;
        filled += qsizetype(got);
    }
    if (filled != qsizetype(stat.size))
        return refused(QStringLiteral("the archive's member \"%1\" does not unpack to the size "
                                      "its directory gives; the archive is damaged.")
                               .arg(name));
    out.resize(filled);
    return std::optional<QByteArray>(std::move(out));
}

} // namespace ZipArchive
