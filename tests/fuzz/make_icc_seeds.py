#!/usr/bin/python3
"""Writes the seed corpus of fuzz_icc: small colour profiles made through Little CMS.

    tests/fuzz/make_icc_seeds.py OUTPUT_FOLDER

Each seed is one byte giving the colour space's N less one, followed by the profile: sRGB, a
linear grey, a Lab identity and a CMYK printer profile whose colours are greys (a colour table), so
the fuzzer starts inside the matrix, curve and table readers. Needs liblcms2-2.
The committed corpus under tests/fuzz/corpus/icc/ was made with this script.
"""
import ctypes
import os
import sys

lcms = ctypes.CDLL("liblcms2.so.2")
P = ctypes.c_void_p
lcms.cmsCreate_sRGBProfile.restype = P
lcms.cmsBuildGamma.restype = P
lcms.cmsBuildGamma.argtypes = [P, ctypes.c_double]
lcms.cmsD50_xyY.restype = P
lcms.cmsD50_XYZ.restype = P
lcms.cmsCreateGrayProfile.restype = P
lcms.cmsCreateGrayProfile.argtypes = [P, P]
lcms.cmsCreateLab4Profile.restype = P
lcms.cmsCreateLab4Profile.argtypes = [P]
lcms.cmsCreateProfilePlaceholder.restype = P
lcms.cmsCreateProfilePlaceholder.argtypes = [P]
lcms.cmsSetProfileVersion.argtypes = [P, ctypes.c_double]
for name in ("cmsSetDeviceClass", "cmsSetColorSpace", "cmsSetPCS"):
    getattr(lcms, name).argtypes = [P, ctypes.c_uint32]
lcms.cmsPipelineAlloc.restype = P
lcms.cmsPipelineAlloc.argtypes = [P, ctypes.c_uint32, ctypes.c_uint32]
lcms.cmsStageAllocCLut16bit.restype = P
lcms.cmsStageAllocCLut16bit.argtypes = [P, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_uint32, P]
SAMPLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ctypes.c_uint16), ctypes.POINTER(ctypes.c_uint16), P)
lcms.cmsStageSampleCLut16bit.argtypes = [P, SAMPLER, P, ctypes.c_uint32]
lcms.cmsPipelineInsertStage.argtypes = [P, ctypes.c_int, P]
lcms.cmsStageAllocToneCurves.restype = P
lcms.cmsStageAllocToneCurves.argtypes = [P, ctypes.c_uint32, P]
lcms.cmsWriteTag.argtypes = [P, ctypes.c_uint32, P]
lcms.cmsSaveProfileToMem.argtypes = [P, P, ctypes.POINTER(ctypes.c_uint32)]
lcms.cmsCloseProfile.argtypes = [P]


def sig(text):
    return int.from_bytes(text.encode("ascii"), "big")


def save(profile):
    size = ctypes.c_uint32(0)
    lcms.cmsSaveProfileToMem(profile, None, ctypes.byref(size))
    buffer = ctypes.create_string_buffer(size.value)
    lcms.cmsSaveProfileToMem(profile, buffer, ctypes.byref(size))
    lcms.cmsCloseProfile(profile)
    return buffer.raw[: size.value]


@SAMPLER
def grey_from_k(inputs, outputs, _):
    outputs[0] = 65535 - inputs[3]
    outputs[1] = outputs[2] = 0x8080
    return 1


def grey_inks():
    profile = lcms.cmsCreateProfilePlaceholder(None)
    lcms.cmsSetProfileVersion(profile, 4.3)
    lcms.cmsSetDeviceClass(profile, sig("prtr"))
    lcms.cmsSetColorSpace(profile, sig("CMYK"))
    lcms.cmsSetPCS(profile, sig("Lab "))
    lut = lcms.cmsPipelineAlloc(None, 4, 3)
    grid = lcms.cmsStageAllocCLut16bit(None, 2, 4, 3, None)
    lcms.cmsStageSampleCLut16bit(grid, grey_from_k, None, 0)
    lcms.cmsPipelineInsertStage(lut, 0, grid)
    # The table's tag type wants curves on both sides of the grid: identities.
    lcms.cmsPipelineInsertStage(lut, 0, lcms.cmsStageAllocToneCurves(None, 4, None))
    lcms.cmsPipelineInsertStage(lut, 1, lcms.cmsStageAllocToneCurves(None, 3, None))
    lcms.cmsWriteTag(profile, sig("A2B0"), lut)
    lcms.cmsWriteTag(profile, sig("wtpt"), lcms.cmsD50_XYZ())
    return save(profile)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    seeds = {
        "srgb": (3, save(lcms.cmsCreate_sRGBProfile())),
        "grey-linear": (1, save(lcms.cmsCreateGrayProfile(lcms.cmsD50_xyY(), lcms.cmsBuildGamma(None, 1.0)))),
        "lab": (3, save(lcms.cmsCreateLab4Profile(None))),
        "cmyk-table": (4, grey_inks()),
    }
    for name, (n, profile) in seeds.items():
        with open(os.path.join(folder, name + ".icc"), "wb") as out:
            out.write(bytes([n - 1]) + profile)


if __name__ == "__main__":
    main()
