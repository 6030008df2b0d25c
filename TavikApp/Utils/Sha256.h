#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

struct evp_md_ctx_st;

// A running SHA-256 over OpenSSL's implementation, which is several times
// faster than Qt's own on large downloads.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void addData(QByteArrayView data);
    // The 32-byte digest of everything added; the running state is left unchanged.
    QByteArray result() const;

    // The digest of the file at `path` read to its end; empty when it cannot be read.
    static QByteArray ofFile(const QString& path);

private:
    struct Free
    {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> m_context;
};
