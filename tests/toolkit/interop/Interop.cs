// Reads a data.bin written by the toolkit with the runtime's binary formatter, prints every field,
// and writes the object back with the same formatter for the toolkit to read.
//
//   mono interop.exe roundtrip <in data.bin> <out data.bin>
//
// Output: one "name=value" line per field. Floats and doubles as their bits in hex, strings as
// the hex of their UTF-8 bytes, arrays as [a,b,...], nested fields as outer.inner.
#pragma warning disable 649  // fields are set by the formatter
using System;
using System.IO;
using System.Linq;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[Serializable]
class Reward {
  public int coins;
  public string label;
}

[Serializable]
class Profile {
  public bool sounds;
  public int level;
  public long money;
  public float volume;
  public double playTime;
  public string name;
  public int[] scores;
  public bool[] flags;
  public long[] stamps;
  public float[] speeds;
  public double[] ratios;
  public string[] tags;
  public Reward daily;
  public Reward weekly;
}

// Maps the toolkit's library and class names to ours and back.
class ToolkitBinder : SerializationBinder {
  public override Type BindToType(string assemblyName, string typeName) {
    if (typeName == "Profile") return typeof(Profile);
    if (typeName == "Reward") return typeof(Reward);
    return null;
  }

  public override void BindToName(Type serializedType, out string assemblyName, out string typeName) {
    if (serializedType == typeof(Profile) || serializedType == typeof(Reward)) {
      assemblyName = "Trevalin";
      typeName = serializedType.Name;
    } else {
      assemblyName = null;
      typeName = null;
    }
  }
}

static class Interop {
  static string Bits(float f) { return BitConverter.ToInt32(BitConverter.GetBytes(f), 0).ToString("x8"); }
  static string Bits(double d) { return BitConverter.DoubleToInt64Bits(d).ToString("x16"); }
  static string Text(string s) {
    if (s == null) return "null";
    return string.Concat(Encoding.UTF8.GetBytes(s).Select(b => b.ToString("x2")));
  }
  static string List<T>(T[] a, Func<T, string> f) { return a == null ? "null" : "[" + string.Join(",", a.Select(f)) + "]"; }
  static string Bool(bool b) { return b ? "true" : "false"; }

  static void Dump(Profile p) {
    Console.WriteLine("sounds=" + Bool(p.sounds));
    Console.WriteLine("level=" + p.level);
    Console.WriteLine("money=" + p.money);
    Console.WriteLine("volume=" + Bits(p.volume));
    Console.WriteLine("playTime=" + Bits(p.playTime));
    Console.WriteLine("name=" + Text(p.name));
    Console.WriteLine("scores=" + List(p.scores, v => v.ToString()));
    Console.WriteLine("flags=" + List(p.flags, Bool));
    Console.WriteLine("stamps=" + List(p.stamps, v => v.ToString()));
    Console.WriteLine("speeds=" + List(p.speeds, Bits));
    Console.WriteLine("ratios=" + List(p.ratios, Bits));
    Console.WriteLine("tags=" + List(p.tags, Text));
    Console.WriteLine("daily.coins=" + p.daily.coins);
    Console.WriteLine("daily.label=" + Text(p.daily.label));
    Console.WriteLine("weekly.coins=" + p.weekly.coins);
    Console.WriteLine("weekly.label=" + Text(p.weekly.label));
  }

  static int Main(string[] args) {
    if (args.Length != 3 || args[0] != "roundtrip") {
      Console.Error.WriteLine("usage: interop.exe roundtrip <in> <out>");
      return 2;
    }
    var formatter = new BinaryFormatter();
    formatter.Binder = new ToolkitBinder();
    Profile p;
    using (var input = File.OpenRead(args[1])) p = (Profile)formatter.Deserialize(input);
    Dump(p);

    // Equal strings become one object, so the formatter writes references to earlier strings.
    p.name = string.Intern(p.name);
    for (int i = 0; i < p.tags.Length; i++) p.tags[i] = string.Intern(p.tags[i]);
    p.weekly.label = string.Intern(p.weekly.label);
    using (var output = File.Create(args[2])) formatter.Serialize(output, p);
    return 0;
  }
}
