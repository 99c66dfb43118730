/* A stand-in tray host for the tests: owns org.kde.StatusNotifierWatcher on
 * the session bus and accepts every item that registers, as a desktop's
 * notification area does. Runs until killed. */
#include <gio/gio.h>
#include <stdio.h>

/* Introspection data for the single interface served; the Get handler below answers its three
   read-only properties by name. */
static const char kXml[] =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
    "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "</interface></node>";

static void Call(GDBusConnection *c, const gchar *sender, const gchar *path, const gchar *iface,
                 const gchar *method, GVariant *params, GDBusMethodInvocation *inv, gpointer data) {
  (void)c; (void)sender; (void)path; (void)iface; (void)params; (void)data;
  /* Prints each called method's name and flushes at once so a test reading stdout sees it
     immediately; every method, registration included, gets an empty success reply whatever its
     argument. */
  printf("%s\n", method);
  fflush(stdout);
  g_dbus_method_invocation_return_value(inv, NULL);
}

static GVariant *Get(GDBusConnection *c, const gchar *sender, const gchar *path, const gchar *iface,
                     const gchar *prop, GError **error, gpointer data) {
  (void)c; (void)sender; (void)path; (void)iface; (void)error; (void)data;
  /* Any property not named here, such as RegisteredStatusNotifierItems, gets an empty string
     array, so registered items are never listed back. */
  if (g_strcmp0(prop, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (g_strcmp0(prop, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  return g_variant_new_strv(NULL, 0);
}

/* No set-property handler is given, matching the read-only properties. */
static const GDBusInterfaceVTable kVtable = {Call, Get, NULL, {0}};

static void OnBus(GDBusConnection *c, const gchar *name, gpointer data) {
  (void)name;
  GDBusNodeInfo *info = g_dbus_node_info_new_for_xml(kXml, NULL);
  /* g_dbus_connection_register_object takes its own reference on the interface info, so the node
     info can be released right after. */
  g_dbus_connection_register_object(c, "/StatusNotifierWatcher", info->interfaces[0], &kVtable, data, NULL, NULL);
  g_dbus_node_info_unref(info);
}

static void OnName(GDBusConnection *c, const gchar *name, gpointer data) {
  (void)c; (void)data;
  /* The "owned" line tells a watching test that the name is now held. */
  printf("owned %s\n", name);
  fflush(stdout);
}

int main(void) {
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE, OnBus, OnName,
                 NULL, NULL, NULL);
  /* The loop is never quit, so the process only ends when killed. */
  g_main_loop_run(g_main_loop_new(NULL, FALSE));
  return 0;
}
