#pragma once
#include <QByteArray>

// A certificate for 127.0.0.1 signed by nobody but itself, with its key, for
// test servers that speak TLS: no client that checks certificates trusts it.
// Valid until 2126.
inline const QByteArray kSelfSignedCertificatePem =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIDHDCCAgSgAwIBAgIUIU2po9bmL9WYRASvafqWyB/VYQ0wDQYJKoZIhvcNAQEL\n"
    "BQAwFDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNDAyMjkxN1oYDzIxMjYx\n"
    "MTIwMDIyOTE3WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwggEiMA0GCSqGSIb3DQEB\n"
    "AQUAA4IBDwAwggEKAoIBAQDf2ioOeAxOHVR2gSMoxf1J8dc0uDloTMAnXi3PvF+8\n"
    "V8LbnuaE9QwSeD+wYvG5PU+mvivQ5Zs/eKHH4tiRQMcZoHRxSA7LTou+bieBGSnb\n"
    "dIwR45yZwz4H+gAzsfxh8ftxWn4sO+pN82m1wWXphE7zgM0QYymAiJt/XPnvIHAB\n"
    "O5Do4TuUsRn44zMpSblTSWl+Xqo9h1YSO54Q1Lb85txiVMAVd0M197Zz7w3muaSj\n"
    "zycWArz/VmClkdm0LGnEsUfa+0F8TeG0LJx5ZfM1fAD5zw0lN3lBa6PP29VAme0J\n"
    "Tc0pbG/sEj+VnIoe1o5dAWzaHVvfoLU9+pQF+CDgVEP/AgMBAAGjZDBiMB0GA1Ud\n"
    "DgQWBBRCX7VRnRM6Cnt/b7fkbjFIUubWzDAfBgNVHSMEGDAWgBRCX7VRnRM6Cnt/\n"
    "b7fkbjFIUubWzDAPBgNVHRMBAf8EBTADAQH/MA8GA1UdEQQIMAaHBH8AAAEwDQYJ\n"
    "KoZIhvcNAQELBQADggEBAHl6fD3pg+Xo/qK856q2d7GSF7RnjDLPh3iY/v22mEUB\n"
    "tg/FgZ6iOiFI2NGwH3WE8GNFgrrXgJdmC9mss5wqaYXBvpxeyYZvBTGK9bpKAbeG\n"
    "BfhulaGiI2oheUbJMuOaRsVRRsJX3kWPUszkjpgSon8KWQoQtMtfU1mqk2MifaDB\n"
    "CgSV4X1OmZomFhyta1V9K1gsk1l7uWdlEZmKV0EiwvVU3zCzYauacb8zV3QhmcW8\n"
    "7K9KJ0bqHw8LiUlAYXejgMVxH5D3q3m6s2w+JKliHILJGQLvl9mZwMUSRCAQZ53y\n"
    "h7NH6bg2SRUcSCBNLt7G5JvKYzVj5m3itsZacx1KIeA=\n"
    "-----END CERTIFICATE-----\n";

inline const QByteArray kSelfSignedKeyPem =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIIEvAIBADANBgkqhkiG9w0BAQEFAASCBKYwggSiAgEAAoIBAQDf2ioOeAxOHVR2\n"
    "gSMoxf1J8dc0uDloTMAnXi3PvF+8V8LbnuaE9QwSeD+wYvG5PU+mvivQ5Zs/eKHH\n"
    "4tiRQMcZoHRxSA7LTou+bieBGSnbdIwR45yZwz4H+gAzsfxh8ftxWn4sO+pN82m1\n"
    "wWXphE7zgM0QYymAiJt/XPnvIHABO5Do4TuUsRn44zMpSblTSWl+Xqo9h1YSO54Q\n"
    "1Lb85txiVMAVd0M197Zz7w3muaSjzycWArz/VmClkdm0LGnEsUfa+0F8TeG0LJx5\n"
    "ZfM1fAD5zw0lN3lBa6PP29VAme0JTc0pbG/sEj+VnIoe1o5dAWzaHVvfoLU9+pQF\n"
    "+CDgVEP/AgMBAAECggEAYRFmzEhlOZhBUHPWDa+xElgC1HMQPbiOWGPf5KVQNEkw\n"
    "D3D7j+r8taOcJn35SLSb7fen41k1NVQ3fwhQlcfrriKka5zuAV4JfeWhTrtdKbMD\n"
    "rBwxg4Gky+uuG7yR7tzyBijR7pd6lhu3mp+G9Dgxzihrg7AkRn62QwfLv1QnDXj5\n"
    "06SaIxM8NSm43bi2fxsulUu1JzM6QSApeDRUVpY/S2FVNJhDpMNX3xBOWN+3VZLM\n"
    "JLwIDuXm9F1Gbs9YcSQzwIVKLUcu+nhixAP48CbwIrZEhWpqfAL946bemL9TaFB1\n"
    "dn1CTRZciXxJhpdcd2RrnC4ikaJeQuc1Z4dXzfSx9QKBgQDwl0lsdWwjhV+wRLYz\n"
    "bN2anItjVcBKsRrcVQkVizmzpxSQ4iSqP5ig7vulY1NLf5TD2jUToloES9yoPlJs\n"
    "DrlKNQjuoTrHObL1+9EhlhSXrVK75HBgMp9pQUOuLubcWAO3nBNYH2UjaKaJKA3X\n"
    "cU0aN/sN+Pm97uxFzw2NqcFeBQKBgQDuMG4Nr+bmnsWU8Pv/la7x1Y7YtW1axAC9\n"
    "n14II3LCiV3X2TRoqPthQbrbAGf/1Nnah3URUG2+dgS/IJc7wCIYnw82Eur14+Gt\n"
    "+1V5Nd1jq/pjySmmDz+Wvuz0J1VZ8QvW5DZWLsv3ci1ayl/iqY7d2ZPOOsfPmkd9\n"
    "zYNxBRG1MwKBgAOMx+mQxfq0MhhAu0uA9LgeTTQ3BLJVcKcFni+yMTTEZ1pH6/CT\n"
    "JaZiQFZNY+I+TKyjIJtcjuV3VRcqbD7p7LP6mlojCOH9qPVWNNzBASbHyOu60Cmr\n"
    "NYzxCJWeXYusxMlFxUdMl0pxdduaOrIOGuwjHVI0dULnLpdNGc8YTSEdAoGAcJVh\n"
    "n4SSTlWjrIfPhPo6S8KWl2YB/1H/y6FFb/FZcAw/2COpewLMdyb7bEKf5bO1GW7H\n"
    "bdynUswz6Cc+dJaXRy3/oZ6Fgp4o8PSIbReBwnfqjTnrPrucYeNy2uCwnieqYfNS\n"
    "n5/U9uv39h8L/XYJumD6VRNBmKYivpriUwyDVzMCgYBR0zgGZSWtChICTTxFiC43\n"
    "eim6y83cPKx+kgximt/b8vnEv8Zv50HEA2Uz3WHOkTFlLmYx/4gI00QgZ0vnpa43\n"
    "LgjWdhNb+GYeuX6ZjPNdV4PpiwODFmhQd3kGouL5wqkQqS7dVP2AYI0Boe2NVhw9\n"
    "mMzhnXsUYUJlygn2bv2UMQ==\n"
    "-----END PRIVATE KEY-----\n";
